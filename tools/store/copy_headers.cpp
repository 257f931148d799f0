// A copy's header lines read back into a row's texts (copy_headers.h), through the
// plug-in's own capture and derivation of a log line's texts.
#include "store/copy_headers.h"

#include <memory>
#include <vector>

#include "recording/header_capture.h"
#include "store/text.h"

namespace brindlow {
namespace store {
namespace {

// The header block: the bytes before the first empty line, at most the bound.
tools::Status readHeaderBlock(Run& run, const std::string& path, std::string* block) {
    std::unique_ptr<tools::ReadableFile> file;
    tools::Status s = run.env.fs.openRead(path, &file);
    if (!s.ok()) return s;
    block->clear();
    char chunk[4096];
    // Without an empty line the block is all that was read: the whole copy, or its first 64 KiB,
    // the last chunk being cut to the bound.
    while (block->size() < kCopyHeaderBound) {
        size_t got = 0;
        s = file->read(chunk, sizeof chunk, &got);
        if (!s.ok()) return s;
        if (got == 0) break;
        // An empty line can be split between two chunks. If the first 4096 bytes end in CR LF CR,
        // the search after the next read starts at 4093 and finds all four.
        const size_t from = block->size() < 3 ? 0 : block->size() - 3;
        block->append(chunk, got < kCopyHeaderBound - block->size() ? got : kCopyHeaderBound - block->size());
        const size_t crlf = block->find("\r\n\r\n", from), lf = block->find("\n\n", from);
        // The earlier of the two forms wins; npos is the largest value, so a form not found loses.
        // The cut keeps the last line's own end: for A CR LF CR LF, crlf is 1 and the first 3
        // bytes stay.
        const size_t end = crlf < lf ? crlf + 2 : lf == std::string::npos ? std::string::npos : lf + 1;
        if (end != std::string::npos) {
            block->erase(end);
            break;
        }
    }
    return tools::Status();
}

}  // namespace

tools::Status readCopyHeaders(Run& run, const std::string& path, MessageRow& row) {
    // Cleared before the read, so a failure leaves no texts from an earlier use of the row, and
    // because the append calls below add to what is there. result stays empty: nothing here fills
    // it.
    row.haveTexts = false;
    for (std::string* text : {&row.result, &row.from, &row.fullFrom, &row.to, &row.subject, &row.storedFullFrom,
                              &row.storedSubject})
        text->clear();
    std::string block;
    tools::Status s = readHeaderBlock(run, path, &block);
    if (!s.ok()) return s;
    // Each line with its line end, as the plug-in was handed it.
    std::vector<std::string> lines;
    for (size_t at = 0; at < block.size();) {
        size_t end = block.find('\n', at);
        end = end == std::string::npos ? block.size() : end + 1;
        lines.emplace_back(block, at, end - at);
        at = end;
    }
    std::vector<const char*> pointers;
    // Taken only once lines is complete: growing the vector moves its strings, and short ones hold
    // their bytes inside themselves.
    for (const std::string& line : lines) pointers.push_back(line.c_str());
    auto captured = std::make_unique<CapturedHeaders>();
    captureHeaders(pointers.data(), static_cast<int32_t>(pointers.size()), *captured);
    const LogTexts texts = deriveLogTexts(*captured);
    const tools::Charsets& charsets = run.env.charsets;
    decodeFromText(texts.fromText, charsets, &row.from);
    trimWhiteSpace(row.from);
    // Comes from the same text as fullFrom, but through appendReadable alone, and is left
    // untrimmed.
    appendReadable(texts.fullFromText, charsets, &row.storedFullFrom);
    decodeFromText(texts.fullFromText, charsets, &row.fullFrom);
    trimWhiteSpace(row.fullFrom);
    appendReadable(texts.toText, charsets, &row.to);
    trimWhiteSpace(row.to);
    appendReadable(texts.fullSubjectText, charsets, &row.storedSubject);
    decodeHeaderText(texts.fullSubjectText, charsets, &row.subject);
    trimWhiteSpace(row.subject);
    row.haveTexts = true;
    return tools::Status();
}

}  // namespace store
}  // namespace brindlow
