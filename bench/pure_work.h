// One typical message and the pure per-message work of recording it (recordPurely: the
// pipeline's own plan and the composed line), shared by core_bench and wine_bench.
// Called from the benchmarks only; a sink write larger than the sink keeps only its
// first kSinkCapacity bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "config/settings.h"
#include "host/records.h"
#include "os/os.h"
#include "recording/log_line.h"
#include "recording/message_plan.h"

namespace brindlow {
namespace bench {

// The OS table as the pure work sees it: writes land in one fixed buffer, reused for
// every message; nothing else is ever called on the hot path.
class SinkOs final : public Os {
public:
    static constexpr size_t kSinkCapacity = 64 * 1024;

    OsFile* openFile(const char*, const char*) override { return nullptr; }
    bool readLine(OsFile*, char*, int) override { return false; }
    void write(OsFile*, const void* data, size_t size) override {
        if (size > kSinkCapacity - used_) used_ = 0;
        if (size > kSinkCapacity) size = kSinkCapacity;
        std::memcpy(sink_ + used_, data, size);
        used_ += size;
    }
    void setBuffer(OsFile*, char*, size_t) override {}
    void closeFile(OsFile*) override {}
    void makeDirectory(const char*) override {}
    bool readMessage(MessageHandle, void*, uint32_t, uint32_t* delivered) override {
        *delivered = 0;
        return false;
    }
    int64_t now() override { return 0; }
    void warn(const char*, const char*) override {}
    bool moduleFileName(char*, size_t) override { return false; }
    void lock() override {}
    void unlock() override {}

    void rewind() { used_ = 0; }
    size_t used() const { return used_; }
    const char* bytes() const { return sink_; }

private:
    char sink_[kSinkCapacity];
    size_t used_ = 0;
};

// The thirty header lines of a typical message as a mail filter hands them over, CR LF
// included, with Subject, From and To among them and a folded header whose
// continuation lines stand alone.
inline const char* const kTypicalHeaders[] = {
    "Return-Path: <prizedesk@example.org>\r\n",
    "Received: from mx1.example.org (mx1.example.org [192.0.2.10])\r\n",
    "\tby mail.example.net (Postfix) with ESMTP id 4F1A2B3C4D\r\n",
    "\tfor <member17@example.net>; Tue, 15 Apr 2003 14:25:01 +0000 (UTC)\r\n",
    "Received: from relay.example.org (relay.example.org [198.51.100.7])\r\n",
    "\tby mx1.example.org with SMTP id x3FEP0a12345; Tue, 15 Apr 2003 14:24:58\r\n",
    "Received: from [203.0.113.9] by relay.example.org; Tue, 15 Apr 2003 14:24:55\r\n",
    "Message-ID: <20030415142455.12345.prizedesk@example.org>\r\n",
    "Date: Tue, 15 Apr 2003 14:24:55 +0000\r\n",
    "From: Prize Desk <prizedesk@example.org>\r\n",
    "Reply-To: Claims Office <claims@example.org>\r\n",
    "To: member17@example.net\r\n",
    "Subject: You have won a prize - claim it before Friday\r\n",
    "MIME-Version: 1.0\r\n",
    "Content-Type: text/plain; charset=\"us-ascii\"\r\n",
    "Content-Transfer-Encoding: 7bit\r\n",
    "X-Mailer: Bulk Sender 4.2\r\n",
    "X-Priority: 3 (Normal)\r\n",
    "X-MSMail-Priority: Normal\r\n",
    "X-Originating-IP: [203.0.113.9]\r\n",
    "List-Unsubscribe: <mailto:unsubscribe@example.org?subject=member17>\r\n",
    "Precedence: bulk\r\n",
    "X-Campaign-ID: 2003-04-spring-prize-0017\r\n",
    "DKIM-Signature: v=1; a=rsa-sha256; c=relaxed/relaxed; d=example.org;\r\n",
    "\ts=mail; t=1050416695; h=from:to:subject:date:message-id;\r\n",
    "\tbh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\r\n",
    "\tb=dGhpcyBpcyBub3QgYSByZWFsIHNpZ25hdHVyZSBhdCBhbGw=\r\n",
    "X-Spam-Checker-Version: SpamScanner 2.55 on mail.example.net\r\n",
    "X-Spam-Level: *****\r\n",
    "\r\n",
};
constexpr int kTypicalCount = static_cast<int>(sizeof kTypicalHeaders / sizeof kTypicalHeaders[0]);
static_assert(kTypicalCount == 30, "a typical message has thirty header lines");

constexpr int64_t kBaseTime = 1050416701;  // 15 April 2003, 14:25:01 UTC

// One message as the host hands it over (spam, listed by its address), with headerCount
// lines cycled from the typical set (so Subject, From and To recur and the last
// occurrence wins), or the typical set with Subject, From and To values of a given
// length; and a configuration that logs spam at the default widths.
struct Message {
    std::vector<std::string> storage;
    std::vector<const char*> lines;
    AccountInfo account{};
    AuxInfo aux{};
    MessageInfo info{};
    ConfigRecord config{};
    char directory[64] = "C:\\Records\\";

    Message() {
        account.serverName = "pop3server";
        account.userName = "alice";
        info.isSpam = 1;
        info.match.listType = 2;
        const uint8_t address[] = {192, 0, 2, 10};
        std::memcpy(info.match.address, address, sizeof address);
        info.account = &account;
        info.aux = &aux;
        setDefaults(config);
        config.id = 1;
        config.directory = directory;
        config.logSpam = 1;
    }
    void withHeaderCount(int count) {
        for (int i = 0; i < count; ++i) storage.push_back(kTypicalHeaders[i % kTypicalCount]);
        point();
    }
    void withValueLength(size_t length) {
        for (const char* line : kTypicalHeaders) {
            std::string s = line;
            if (s.compare(0, 8, "Subject:") == 0) s = "Subject: " + std::string(length, 's') + "\r\n";
            if (s.compare(0, 5, "From:") == 0) s = "From: Desk <" + std::string(length, 'f') + ">\r\n";
            if (s.compare(0, 3, "To:") == 0) s = "To: " + std::string(length, 't') + "\r\n";
            storage.push_back(s);
        }
        point();
    }
    int32_t count() const { return static_cast<int32_t>(lines.size()); }

private:
    void point() {
        for (const std::string& s : storage) lines.push_back(s.c_str());
    }
};

// The pure work of one recorded message: the pipeline's own plan (result text, decision,
// capture, derived texts, stamp, output directory, the line's fields), then the line
// composed and its bytes written into the sink, as the log writer would write them into
// the file. Returns the line's length. Kept out of line so that a profiler can count its
// instructions per call (callgrind --toggle-collect).
__attribute__((noinline)) inline size_t recordPurely(const Message& m, StampClock& clock,
                                                     int64_t now, SinkOs& sink) {
    MessagePlan plan;
    if (!planMessage(m.config, m.lines.data(), m.count(), m.info, now, clock, plan)) return 0;
    clock = plan.clock;
    if (!plan.hasOutputDir || !plan.decision.doLog) return 0;

    LogLineSegments line;
    composeLogLine(plan.line, line);
    sink.rewind();
    emitLogLine(sink, nullptr, line);
    return sink.used();
}

}  // namespace bench
}  // namespace brindlow
