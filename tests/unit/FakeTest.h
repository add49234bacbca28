// A fresh fake machine for each test, and a few helpers over its log.
#pragma once

#include "FakePlatform.h"
#include "LabelName.h"
#include "Unit1.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
