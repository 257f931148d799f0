// The list and the preview read the same words alike through the real code pages too:
// a few charsets of each kind (built in, single-byte and multi-byte code pages, one
// with state), by the names mail gives them. (Wine has no ISO-2022 code pages: there
// both sides leave such words alone.)
#include <string>

#include <gtest/gtest.h>

#include "common/win/charsets.h"
#include "decoding/decoding_cases.h"

namespace brindlow {
namespace decoding_test {
namespace {

const std::string kPrivet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";              // 日本語
const std::string kZhongwen = "\xE4\xB8\xAD\xE6\x96\x87";                          // 中文

const Wording kWordings[] = {
    {"UTF-8", "utf-8", kNihongo, kNihongo},
    {"Latin-1 that holds windows-1252's quotes", "latin1", "\x93ok\x94", "\xE2\x80\x9Cok\xE2\x80\x9D"},
    {"KOI8-R", "KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", kPrivet},
    {"windows-1251 by its code page", "cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2", kPrivet},
    {"ISO-8859-2 by another name", "latin2", "\xA3\xF3" "d\xBC", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
    {"IBM852, known by its number only", "cp852", "\x9D\xA2" "d\xAB", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
    {"Shift_JIS by its registry alias", "MS_Kanji", "\x93\xFA\x96\x7B\x8C\xEA", kNihongo},
    {"EUC-JP", "EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC", kNihongo},
    {"UTF-7, with state", "utf-7", "+ZeVnLIqe-", kNihongo},
    {"GB2312", "gb2312", "\xD6\xD0\xCE\xC4", kZhongwen},
    {"Big5", "Big5", "\xA4\xA4\xA4\xE5", kZhongwen},
    {"KS_C_5601-1987 by another name", "korean", "\xC7\xD1\xB1\xB9\xBE\xEE", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
};

class WinListAndPreview : public ::testing::TestWithParam<Wording> {};

TEST_P(WinListAndPreview, ReadTheSameWordsAlike) {
    const tools::win::WinCharsets charsets;
    expectAgreement(GetParam(), readAll(GetParam(), charsets));
}

INSTANTIATE_TEST_SUITE_P(CodePages, WinListAndPreview, ::testing::ValuesIn(kWordings), rowName);

}  // namespace
}  // namespace decoding_test
}  // namespace brindlow
