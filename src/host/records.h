// The records that Korvane passes with each message. Plain layouts: in the 32-bit
// build every offset is pinned by a static_assert; the native build (64-bit
// pointers) keeps the same fields in the same order so the core can be tested there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brindlow {

struct AccountInfo {
    const char* serverName;  // never null
    int32_t word1;
    const char* userName;    // never null
};

struct ListInfo {
    int32_t word0;
    const char* listName;
};

struct AuxInfo {
    int32_t word0;
    int32_t auxFlag;
};

// What listRef holds depends on the match: see MatchInfo::listRefKind.
enum class ListRefKind { none, listInfo, inlineText };

struct MatchInfo {
    static constexpr int32_t kKindBody = 2;
    static constexpr int32_t kKindTimeout = 3;
    static constexpr int32_t kKindText = 4;
    static constexpr int32_t kListWhitelistFrom = 3;
    static constexpr int32_t kListNamed = 7;
    static constexpr int32_t kListInlineText = 8;

    int32_t matchKind;
    int32_t listType;
    char matchText[8];  // inline text, read only for kKindText; may run on into listRef
    union {
        const ListInfo* list;
        char text[sizeof(void*)];  // first byte of an inline text that runs on past the field
    } listRef;
    uint8_t address[4];  // IPv4, first octet first
    uint8_t unread[16];

    // A time-out's text and list type 8's text stand inline at listRef; list type 7
    // points to a ListInfo there. Anything else leaves listRef unused.
    ListRefKind listRefKind() const {
        if (matchKind == kKindTimeout || listType == kListInlineText) return ListRefKind::inlineText;
        if (listType == kListNamed) return ListRefKind::listInfo;
        return ListRefKind::none;
    }
    // The text that listRef leads to (the list name or the inline text), or null.
    const char* listRefText() const {
        switch (listRefKind()) {
        case ListRefKind::inlineText: return listRef.text;
        case ListRefKind::listInfo: return listRef.list->listName;
        case ListRefKind::none: break;
        }
        return nullptr;
    }
};

struct MessageInfo {
    int32_t isSpam;
    int32_t isWhitelisted;
    int32_t word2;
    MatchInfo match;
    const AccountInfo* account;
    const AuxInfo* aux;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(AccountInfo, serverName) == 0, "AccountInfo layout");
static_assert(offsetof(AccountInfo, userName) == 8, "AccountInfo layout");
static_assert(offsetof(ListInfo, listName) == 4, "ListInfo layout");
static_assert(offsetof(AuxInfo, auxFlag) == 4, "AuxInfo layout");
static_assert(offsetof(MatchInfo, matchKind) == 0, "MatchInfo layout");
static_assert(offsetof(MatchInfo, listType) == 4, "MatchInfo layout");
static_assert(offsetof(MatchInfo, matchText) == 8, "MatchInfo layout");
static_assert(offsetof(MatchInfo, listRef) == 16, "MatchInfo layout");
static_assert(sizeof(MatchInfo::listRef) == 4, "MatchInfo layout");
static_assert(offsetof(MatchInfo, address) == 20, "MatchInfo layout");
static_assert(sizeof(MatchInfo) == 40, "MatchInfo layout");
static_assert(offsetof(MessageInfo, isSpam) == 0, "MessageInfo layout");
static_assert(offsetof(MessageInfo, isWhitelisted) == 4, "MessageInfo layout");
static_assert(offsetof(MessageInfo, match) == 12, "MessageInfo layout");
static_assert(offsetof(MessageInfo, account) == 52, "MessageInfo layout");
static_assert(offsetof(MessageInfo, aux) == 56, "MessageInfo layout");
#endif

}  // namespace brindlow
