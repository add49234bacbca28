// A fresh fake machine for each test, and a few helpers over its log.
#pragma once

#include "FakePlatform.h"
#include "LabelName.h"
#include "Unit1.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

class FakeTest : public ::testing::Test {
protected:
    void SetUp() override { fake::Reset(); }
    // Frees every window, and with it the record it owns (Form1 cleared).
    void TearDown() override { fake::Reset(); }

    // The event log lines of the ops given, in order.
    static std::vector<std::string> LogOf(std::initializer_list<const char*> ops) {
        std::vector<std::string> out;
        for (const fake::Event& event : fake::Events())
            for (const char* op : ops)
                if (fake::Is(event, op)) out.push_back(event.op + " " + event.arg);
        return out;
    }
};
