// describeResult: Korvane's classification record as a run of words. Called by
// recordMessage; list types and kinds it does not know add nothing, and a long list
// name or inline text is cut at the result's capacity.
#include "recording/result_text.h"

#include "os/text.h"

namespace brindlow {
namespace {

enum class MatchPiece { none, from, address };

// The list piece is either a fixed word or the text that listRef leads to.
struct ListPieces {
    const char* fixedList;  // null when the list piece is not a fixed word
    bool referencedList;    // the list piece is a blank and the text at listRef
    MatchPiece match;
};

ListPieces piecesFor(int32_t listType) {
    switch (listType) {
    case 1: return {" blist", false, MatchPiece::from};
    case 2: return {" blist", false, MatchPiece::address};
    case 3: return {" wlist", false, MatchPiece::from};
    case 4: return {" wlist", false, MatchPiece::address};
    case 5: return {" a-wlist", false, MatchPiece::from};
    case 6: return {" a-wlist", false, MatchPiece::address};
    case MatchInfo::kListNamed: return {nullptr, true, MatchPiece::address};
    case MatchInfo::kListInlineText: return {nullptr, true, MatchPiece::none};
    default: return {nullptr, false, MatchPiece::none};
    }
}

// Korvane promises its texts; a null one still adds nothing rather than a crash.
void appendKorvaneText(TextBuilder& out, const char* text) {
    if (text != nullptr) out.append(text);
}

void appendAddress(TextBuilder& out, const uint8_t (&address)[4]) {
    out.append(' ');
    for (int i = 0; i < 4; ++i) {
        if (i != 0) out.append('.');
        out.appendUnsigned(address[i]);
    }
}

}  // namespace

void describeResult(const MatchInfo& match, char* resultText, size_t capacity) {
    TextBuilder out(resultText, capacity);
    if (match.matchKind == MatchInfo::kKindTimeout) {
        out.append(" time-out ");
        appendKorvaneText(out, match.listRefText());
        return;
    }

    const ListPieces pieces = piecesFor(match.listType);
    if (pieces.referencedList) {
        out.append(' ');
        appendKorvaneText(out, match.listRefText());
    } else if (pieces.fixedList != nullptr) {
        out.append(pieces.fixedList);
    }

    if (pieces.match == MatchPiece::from) {
        out.append(" from");
    } else if (pieces.match == MatchPiece::address) {
        appendAddress(out, match.address);
    }

    if (match.matchKind == MatchInfo::kKindBody) {
        out.append(" body");
    } else if (match.matchKind == MatchInfo::kKindText) {
        out.append(' ');
        out.append(match.matchText);
    }
}

}  // namespace brindlow
