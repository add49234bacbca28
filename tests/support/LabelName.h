// Rows of a table of cases named after their labels. Free of the fake, so
// tables that also run on the real system can use it.
#pragma once

#include <gtest/gtest.h>

#include <string>

// A row's label as a test name: its words run together, each capitalised,
// anything but letters and digits dropped.
inline std::string RowName(const std::string& label) {
    std::string name;
    bool wordStart = true;
    for (char c : label) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            wordStart = true;
            continue;
        }
        name.push_back(wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        wordStart = false;
    }
    return name;
}

// Names each row of a table of cases after its label.
struct LabelName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return RowName(info.param.label);
    }
};
