// Small builders shared by the recording tests: a message with its account and aux
// records, a configuration with a directory of its own, and printable byte strings.
// Test-only; every builder owns what the records point to.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>

#include "config/config_record.h"
#include "host/records.h"
#include "support/test_text.h"

namespace brindlow {
namespace testing_support {

struct TestMessage {
    std::string serverName = "pop3server";
    std::string userName = "alice";
    AccountInfo account{};
    AuxInfo aux{};
    MessageInfo info{};

    TestMessage() { relink(); }
    TestMessage(const TestMessage& other)
        : serverName(other.serverName), userName(other.userName), aux(other.aux),
          info(other.info) {
        relink();
    }
    TestMessage& operator=(const TestMessage&) = delete;

    // Points the records at this object's own names; call after changing a name.
    void relink() {
        account.serverName = serverName.c_str();
        account.userName = userName.c_str();
        info.account = &account;
        info.aux = &aux;
    }
};

struct TestConfig {
    std::string directory = "C:\\Records\\";
    ConfigRecord record{};

    TestConfig() {
        record.id = 1;
        record.widthFrom = ConfigRecord::kDefaultWidthFrom;
        record.widthTo = ConfigRecord::kDefaultWidthTo;
        record.widthSubject = ConfigRecord::kDefaultWidthSubject;
        record.widthFullFrom = ConfigRecord::kDefaultWidthFullFrom;
        record.widthFullSubject = ConfigRecord::kDefaultWidthFullSubject;
        relink();
    }
    TestConfig(const TestConfig&) = delete;
    TestConfig& operator=(const TestConfig&) = delete;

    void relink() { record.directory = &directory[0]; }
};

}  // namespace testing_support
}  // namespace brindlow
