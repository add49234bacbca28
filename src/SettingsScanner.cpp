#include "SettingsScanner.h"

bool SettingsScanner::Feed(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (atLineStart_) {
            if (c == '\x1A') return false;
            atLineStart_ = false;
        }
        // Every CR is dropped, an LF after it or not: so CR LF ends a line as LF does.
        if (c == '\n') EndLine();
        else if (c != '\r') Take(c);
    }
    return true;
}

void SettingsScanner::Take(char c) {
    if (inValue_) {
        result_.push_back(c);
    } else if (!mismatch_ && c == prefix_[matched_]) {
        if (++matched_ == prefix_.size()) {
            inValue_ = true;
            result_.clear();
        }
    } else {
        mismatch_ = true;
    }
}

void SettingsScanner::EndLine() {
    atLineStart_ = true;
    matched_ = 0;
    mismatch_ = false;
    inValue_ = false;
}
