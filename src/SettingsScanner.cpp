#include "SettingsScanner.h"

#include <algorithm>
#include <cstring>

bool SettingsScanner::Feed(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
        if (atLineStart_) {
            if (data[i] == '\x1A') return false;
            atLineStart_ = false;
        }
        if (inValue_) {
            // The value's bytes up to the line's end are kept in one go.
            std::size_t end = i;
            while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
            Keep(data + i, end - i);
            i = end;
            if (i == size) break;
        }
        const char c = data[i++];
        // Every CR is dropped, an LF after it or not: so CR LF ends a line as LF does.
        if (c == '\n') EndLine();
        else if (c != '\r') Take(c);
    }
    return true;
}

void SettingsScanner::Finish() {
    if (!found_) return;
    result_.clear();
    result_.reserve((pieces_.empty() ? 0 : (pieces_.size() - 1) * kPieceSize + lastSize_) + room_);
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        result_.append(pieces_[i].get(), i + 1 < pieces_.size() ? kPieceSize : lastSize_);
        pieces_[i].reset();  // let go of at once
    }
    pieces_.clear();
}

void SettingsScanner::Take(char c) {
    if (!mismatch_ && c == prefix_[matched_]) {
        if (++matched_ == prefix_.size()) {
            inValue_ = true;
            found_ = true;
            pieces_.clear();
            lastSize_ = 0;
        }
    } else {
        mismatch_ = true;
    }
}

void SettingsScanner::Keep(const char* data, std::size_t size) {
    while (size > 0) {
        // Each piece is made whole at once: a string grown as it is written
        // would be copied at each growth. Only what is written of it takes
        // the system's memory.
        if (pieces_.empty() || lastSize_ == kPieceSize) {
            pieces_.emplace_back(new char[kPieceSize]);
            lastSize_ = 0;
        }
        const std::size_t taken = std::min(size, kPieceSize - lastSize_);
        std::memcpy(pieces_.back().get() + lastSize_, data, taken);
        lastSize_ += taken;
        data += taken;
        size -= taken;
    }
}

void SettingsScanner::EndLine() {
    atLineStart_ = true;
    matched_ = 0;
    mismatch_ = false;
    inValue_ = false;
}
