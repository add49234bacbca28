#include "SettingsScanner.h"

#include <algorithm>
#include <numeric>
#include <utility>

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
    const std::size_t size = std::accumulate(pieces_.begin(), pieces_.end(), std::size_t{0},
                                             [](std::size_t sum, const std::string& piece) { return sum + piece.size(); });
    result_.clear();
    result_.reserve(size + room_);
    for (std::string& piece : pieces_) {
        result_ += piece;
        // Let go of at once: a string only emptied keeps its room.
        const std::string copied = std::move(piece);
    }
    pieces_.clear();
}

void SettingsScanner::Take(char c) {
    if (!mismatch_ && c == prefix_[matched_]) {
        if (++matched_ == prefix_.size()) {
            inValue_ = true;
            found_ = true;
            pieces_.clear();
        }
    } else {
        mismatch_ = true;
    }
}

void SettingsScanner::Keep(const char* data, std::size_t size) {
    while (size > 0) {
        // Each piece is made whole at once: a string's own growth would copy
        // it as it grew and make it twice the size. Only what is written of
        // it takes the system's memory.
        if (pieces_.empty() || pieces_.back().size() == kPieceSize) {
            pieces_.emplace_back();
            pieces_.back().reserve(kPieceSize);
        }
        std::string& piece = pieces_.back();
        const std::size_t taken = std::min(size, kPieceSize - piece.size());
        piece.append(data, taken);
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
