// A fresh fake machine for each test, and a few helpers over its log.
#pragma once

#include "FakePlatform.h"
#include "Unit1.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The bytes the system stores for a text in UTF-16, without a terminating
// zero: what a registry string value holds.
inline std::string Utf16Bytes(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

class FakeTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
    void TearDown() override {
        Form1 = nullptr;
        fake::Reset();
    }

    // The event log lines of the ops given, in order.
    static std::vector<std::string> LogOf(std::initializer_list<const char*> ops) {
        std::vector<std::string> out;
        for (const fake::Event& event : fake::Events())
            for (const char* op : ops)
                if (event.op == op) out.push_back(event.op + " " + event.arg);
        return out;
    }
};
