// The module's resources and the information dialog as a real window: the exact
// template and version record, and a dialog that stays up until OK or close.
#include <cstring>
#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace {

// ------------------------------------------------------------------ resources

struct ResourceId {
    std::string type, name;
    WORD language;
    bool operator==(const ResourceId& o) const {
        return type == o.type && name == o.name && language == o.language;
    }
};

// Win32 passes a resource id either as a real string or as a small integer stored in the pointer
// itself. Reading the integer form as text would access an invalid address, so it is turned into
// "#" and the number: 107 gives "#107".
std::string idText(LPCSTR id) {
    return IS_INTRESOURCE(id) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(id)) : id;
}

// Lists the resources by three nested enumerations: each type starts one over its names, and each
// name starts one over its languages. The address of out travels through them as the LONG_PTR
// argument, and the innermost callback appends to it. The callbacks return TRUE because FALSE
// would end the enumeration early.
std::vector<ResourceId> allResources(HMODULE module) {
    std::vector<ResourceId> out;
    struct Walk {
        static BOOL CALLBACK language(HMODULE, LPCSTR type, LPCSTR name, WORD lang, LONG_PTR p) {
            reinterpret_cast<std::vector<ResourceId>*>(p)->push_back({idText(type), idText(name), lang});
            return TRUE;
        }
        static BOOL CALLBACK name(HMODULE m, LPCSTR type, LPSTR name, LONG_PTR p) {
            EnumResourceLanguagesA(m, type, name, language, p);
            return TRUE;
        }
        static BOOL CALLBACK type(HMODULE m, LPSTR type, LONG_PTR p) {
            EnumResourceNamesA(m, type, name, p);
            return TRUE;
        }
    };
    EnumResourceTypesA(module, Walk::type, reinterpret_cast<LONG_PTR>(&out));
    return out;
}

class Resources : public PluginTest {};

TEST_F(Resources, ExactlyTheDialogAndTheVersionRecordInUsEnglish) {
    loadPlugin();
    std::vector<ResourceId> got = allResources(api.module);
    // Type 5 is RT_DIALOG and 16 is RT_VERSION; 0x0409 is US English. The entries are compared by
    // position, so the order of enumeration counts too.
    std::vector<ResourceId> want = {{"#5", "#107", 0x0409}, {"#16", "#1", 0x0409}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i], want[i]) << "resource " << i << ": got " << got[i].type << "/"
                                   << got[i].name << "/" << got[i].language;
    }
}

// Reads a standard dialog template word by word.
struct TemplateReader {
    // The read position. The reading methods move it past what they return, so calls must follow
    // the order of the fields in the template. Nothing here checks for the end of the data.
    const BYTE* p;
    WORD word() { WORD w; std::memcpy(&w, p, 2); p += 2; return w; }
    // Copied with memcpy because a field may lie at an address that is not a multiple of 4.
    DWORD dword() { DWORD d; std::memcpy(&d, p, 4); p += 4; return d; }
    short sword() { return static_cast<short>(word()); }
    void align() { while (reinterpret_cast<uintptr_t>(p) % 4) ++p; }
    // A name or ordinal: 0 none, 0xFFFF then an ordinal, else a UTF-16 text.
    std::string nameOrOrdinal() {
        WORD first = word();
        if (first == 0) return "";
        if (first == 0xFFFF) return "#" + std::to_string(word());
        // The word already read to tell the cases apart is the first character, so it starts the
        // string. The casts keep the low byte, which is enough for ASCII text.
        std::string s(1, static_cast<char>(first));
        for (WORD c; (c = word()) != 0;) s += static_cast<char>(c);
        return s;
    }
    std::string text() {
        std::string s;
        for (WORD c; (c = word()) != 0;) s += static_cast<char>(c);
        return s;
    }
};

// One expected control, in the order its fields are stored; the extended style between style and x
// is checked as 0 in the loop. windowClass uses the "#" form of nameOrOrdinal: "#130" is the
// predefined Static class and "#128" is Button.
struct ItemRow {
    DWORD style;
    short x, y, cx, cy;
    WORD id;
    const char* windowClass;
    const char* text;  // null: any non-empty text of the implementer's
};

// Reads the whole template through one cursor. The checks also do the reading, so removing or
// moving one shifts what the later ones see.
TEST_F(Resources, DialogTemplateIsExact) {
    loadPlugin();
    HRSRC found = FindResourceExA(api.module, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(107),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(found, nullptr);
    TemplateReader r{static_cast<const BYTE*>(LockResource(LoadResource(api.module, found)))};
    ASSERT_NE(r.word(), 0xFFFF) << "an extended template";
    r.p -= 2;
    // The bit 0x40 is DS_SETFONT; because of it a font size and a font name follow the title.
    // WS_VISIBLE is not in the value, which fits the dialog being created hidden.
    EXPECT_EQ(r.dword(), 0x80C80040u) << "style";
    EXPECT_EQ(r.dword(), 0u) << "extended style";
    WORD count = r.word();
    EXPECT_EQ(count, 5);
    EXPECT_EQ(r.sword(), 0);
    EXPECT_EQ(r.sword(), 0);
    EXPECT_EQ(r.sword(), 235);
    EXPECT_EQ(r.sword(), 156);
    EXPECT_EQ(r.nameOrOrdinal(), "") << "menu";
    EXPECT_EQ(r.nameOrOrdinal(), "") << "class";
    EXPECT_EQ(r.text(), "Property Page");
    EXPECT_EQ(r.word(), 8) << "font size";
    EXPECT_EQ(r.text(), "MS Sans Serif");

    const ItemRow items[] = {
        {0x50020000, 60, 23, 108, 8, 0xFFFF, "#130", "Account by account logfile plugin."},
        {0x50020000, 25, 38, 186, 43, 0xFFFF, "#130",
         "This plugin keeps a log of mail and keeps copies. You can decide whether to log and "
         "copy regular or spam mail and whether to keep mail in different directories for each "
         "account."},
        {0x50020000, 75, 83, 85, 8, 0xFFFF, "#130", nullptr},
        {0x50020000, 63, 98, 102, 8, 0xFFFF, "#130", nullptr},
        {0x50014001, 89, 119, 50, 14, 1003, "#128", "OK"},
    };
    // Stops the test before the loop reads more items than the template holds.
    ASSERT_EQ(count, sizeof items / sizeof items[0]);
    for (const ItemRow& want : items) {
        // Each item starts on a 4-byte boundary, so the padding left after the title or the
        // previous item is skipped first.
        r.align();
        SCOPED_TRACE(want.text ? want.text : "maker's text");
        EXPECT_EQ(r.dword(), want.style);
        EXPECT_EQ(r.dword(), 0u);
        EXPECT_EQ(r.sword(), want.x);
        EXPECT_EQ(r.sword(), want.y);
        EXPECT_EQ(r.sword(), want.cx);
        EXPECT_EQ(r.sword(), want.cy);
        EXPECT_EQ(r.word(), want.id);
        EXPECT_EQ(r.nameOrOrdinal(), want.windowClass);
        // Read before the branch so that the cursor moves past the text even when the row accepts
        // any wording.
        std::string text = r.nameOrOrdinal();
        if (want.text) EXPECT_EQ(text, want.text);
        else EXPECT_FALSE(text.empty());
        EXPECT_EQ(r.word(), 0) << "creation data";
    }
}

// Walks a version record's blocks: each is length, value length, type, key, value, children.
struct VersionBlock {
    // start, value and children point into the record itself and are valid only as long as its
    // memory is; key is a copy.
    const BYTE* start;
    WORD length, valueLength, type;
    std::wstring key;
    const BYTE* value;
    const BYTE* children;
};

// The key starts after three 2-byte header fields, and the value starts at the next 4-byte
// boundary after the key's terminator. For "VS_VERSION_INFO", 15 characters, the key ends at 6 +
// 16 * 2 = 38, so the value starts at offset 40.
VersionBlock readBlock(const BYTE* p) {
    VersionBlock b;
    b.start = p;
    std::memcpy(&b.length, p, 2);
    std::memcpy(&b.valueLength, p + 2, 2);
    std::memcpy(&b.type, p + 4, 2);
    const WCHAR* k = reinterpret_cast<const WCHAR*>(p + 6);
    b.key = k;
    const BYTE* after = p + 6 + (b.key.size() + 1) * 2;
    while ((after - p) % 4) ++after;
    b.value = after;
    // The value length counts UTF-16 units for text (type 1) and bytes for binary data. A text
    // value of 9 units takes 18 bytes.
    size_t valueBytes = b.type == 1 ? b.valueLength * 2 : b.valueLength;
    b.children = after + valueBytes;
    while ((b.children - p) % 4) ++b.children;
    return b;
}

// Steps from one child to the next until the parent's length is used up. A block with no children
// starts at or past its own end and gives an empty list.
std::vector<VersionBlock> childrenOf(const VersionBlock& parent) {
    std::vector<VersionBlock> out;
    const BYTE* end = parent.start + parent.length;
    for (const BYTE* p = parent.children; p < end;) {
        VersionBlock b = readBlock(p);
        // A zero length would leave p in place and repeat the same block forever.
        if (b.length == 0) break;
        out.push_back(b);
        // A block's length does not include the padding after it, so p is then rounded up to the
        // next boundary, counted from the parent's start.
        p += b.length;
        while ((p - parent.start) % 4) ++p;
    }
    return out;
}

// Keeps one char for each wide character, which preserves ASCII; other characters may lose their
// upper bits.
std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// Uses two routes: the version API on the DLL file for the fixed part and the translation, then a
// walk over the loaded module's resource for the strings, because the API looks strings up by key
// and does not show their order.
TEST_F(Resources, VersionRecordIsExact) {
    loadPlugin();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(dllPath.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(dllPath.c_str(), 0, size, data.data()));

    // VerQueryValueA sets this to an address inside data, so data must stay alive and unchanged
    // while it is used.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000009u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00000000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000009u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, 0x40004u);
    EXPECT_EQ(fixed->dwFileType, 2u);
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // Four bytes are exactly one pair of language and code page. 0x0409 and 0x04B0 together also
    // form the key "040904b0" expected for the string table.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 0x04B0);

    // The string table, in its stored order, straight from the resource.
    HRSRC found = FindResourceExA(api.module, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(found, nullptr);
    VersionBlock root = readBlock(static_cast<const BYTE*>(LockResource(LoadResource(api.module, found))));
    EXPECT_EQ(narrow(root.key), "VS_VERSION_INFO");
    std::vector<std::pair<std::string, std::string>> strings;
    std::vector<std::string> tables;
    // Goes down three levels: StringFileInfo, its tables, then the entries of each table. Other
    // children of the root, such as VarFileInfo, are passed over.
    for (const VersionBlock& info : childrenOf(root)) {
        if (narrow(info.key) != "StringFileInfo") continue;
        for (const VersionBlock& table : childrenOf(info)) {
            tables.push_back(narrow(table.key));
            for (const VersionBlock& entry : childrenOf(table)) {
                std::wstring value;
                // With a length of zero there is no value to read, and the pointer may already be
                // at the next block, so the string stays empty.
                if (entry.valueLength > 0) value = reinterpret_cast<const WCHAR*>(entry.value);
                strings.emplace_back(narrow(entry.key), narrow(value));
            }
        }
    }
    EXPECT_EQ(tables, std::vector<std::string>{"040904b0"});
    const std::pair<std::string, std::string> want[] = {
        {"Comments", "Korvane plugin to log and quarantine spam. You can keep individual logs for "
                     "spam and non-spam; keep records for each server or account in different "
                     "directories."},
        {"CompanyName", " "},
        {"FileDescription", "brindlow"},
        {"FileVersion", "0, 0, 0, 9"},
        {"InternalName", "brindlow"},
        {"LegalCopyright", ""},  // the maker's notice: checked for presence below
        {"LegalTrademarks", ""},
        {"OriginalFilename", "brindlow.dll"},
        {"PrivateBuild", ""},
        {"ProductName", "  brindlow"},
        {"ProductVersion", "0, 0, 0, 9"},
        {"SpecialBuild", ""},
    };
    // Guards the indexing of want below; keys and values are then compared in stored order.
    ASSERT_EQ(strings.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(strings[i].first, want[i].first) << "key " << i;
        // The wording of the notice is left open: it only has to contain this text, and the empty
        // string in want is not compared.
        if (want[i].first == "LegalCopyright") EXPECT_NE(strings[i].second.find("2026"), std::string::npos);
        else EXPECT_EQ(strings[i].second, want[i].second) << want[i].first;
    }
}

// ------------------------------------------------------------------ the dialog

class InfoDialog : public PluginTest {
protected:
    // The owner is created visible so that it can be activated and the dialogs can be shown above
    // it. If creating it fails, the test body does not run.
    void SetUp() override {
        PluginTest::SetUp();
        loadPlugin();
        owner = CreateWindowExA(0, "Static", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    // Destroying the owner also destroys the dialogs it owns, so tests need not clean them up.
    // This happens before the base class's teardown.
    void TearDown() override {
        if (owner) DestroyWindow(owner);
        PluginTest::TearDown();
    }

    // Under Wine, activation also follows the X server and the other programs on the display
    // (another test's box): it arrives as messages this loop handles, late and at any moment.
    // With another program's window active, the owner (active since it was created) can be
    // made active again after the dialog took the focus, the dialog still shown: a key sent
    // to the focus then goes to the owner. So each step waits for the state it needs, never
    // for a time, and gives up after kWaitMs.
    static constexpr DWORD kWaitMs = 15000;

    // The host's message loop, passing keyboard input to the dialog manager, until reached()
    // holds; retry() runs at each wake-up while it does not. Fails naming the state on
    // timeout.
    template <class Reached, class Retry>
    bool pumpUntil(Reached reached, Retry retry, const std::vector<HWND>& dialogs, const char* state) {
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from
        // 0xFFFFFF00 to 0x100 gives 0x200, or 512 ms.
        const DWORD start = GetTickCount();
        for (;;) {
            MSG msg;
            // reached() is tested before each message is taken, so the rest stay queued once the
            // state holds. press() relies on this to post its key with the focus still as checked.
            while (!reached() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // The mark is a thread message without a window, so dispatching it would reach
                // nobody. It is caught here and not counted in handled.
                if (msg.hwnd == nullptr && msg.message == kSettleMark) {
                    markSeen = true;
                    continue;
                }
                ++handled;
                bool taken = false;
                // Once one dialog has taken the message, the short circuit keeps it from being
                // offered to the next.
                for (HWND d : dialogs) taken = taken || IsDialogMessageA(d, &msg);
                if (!taken) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            }
            if (reached()) return true;
            if (GetTickCount() - start > kWaitMs) {
                ADD_FAILURE() << "no " << state << " within " << kWaitMs / 1000 << " s; focus "
                              << role(GetFocus(), dialogs) << ", active "
                              << role(GetActiveWindow(), dialogs) << ", foreground "
                              << role(GetForegroundWindow(), dialogs);
                return false;
            }
            retry();
            // Sleeps until input arrives, but at most 50 ms, so that retry and the time limit
            // still get their turn when the queue stays quiet.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    // Names a window for the timeout message, so that a failure shows who held the focus instead
    // of a bare handle.
    std::string role(HWND window, const std::vector<HWND>& dialogs) const {
        if (window == nullptr) return "none";
        if (window == owner) return "the owner";
        for (size_t i = 0; i < dialogs.size(); ++i) {
            if (window == dialogs[i]) return "dialog " + std::to_string(i);
            if (IsChild(dialogs[i], window)) return "a control of dialog " + std::to_string(i);
        }
        return "another window";
    }
    static bool focusedOnOk(HWND dialog) {
        return IsWindowVisible(dialog) && GetFocus() == GetDlgItem(dialog, 1003);
    }
    // The dialog visible and its OK button the focus of this thread, asked for again as long
    // as something else has taken it.
    bool takeFocus(HWND dialog, const std::vector<HWND>& dialogs, const char* state) {
        return pumpUntil([dialog] { return focusedOnOk(dialog); },
                         [dialog] { SetForegroundWindow(dialog); }, dialogs, state);
    }
    // Every message posted so far handled, and those they posted in turn: a mark posted last
    // comes back with nothing else before it.
    void settle(const std::vector<HWND>& dialogs) {
        const DWORD start = GetTickCount();
        do {
            // Both are reset before the mark is posted, so handled counts what was processed ahead
            // of its return. If handling a click posts two more messages, that round ends above
            // zero and another follows, until a round handles nothing.
            markSeen = false;
            handled = 0;
            PostThreadMessageA(GetCurrentThreadId(), kSettleMark, 0, 0);
            // The retry is empty on purpose: settling must not pull the focus back and so cause
            // new messages. On timeout the failure is already recorded, so it just returns.
            if (!pumpUntil([this] { return markSeen; }, [] {}, dialogs, "return of the posted mark")) return;
        } while (handled != 0 && GetTickCount() - start <= kWaitMs);
        EXPECT_EQ(handled, 0) << "the dialog's messages did not come to an end";
    }
    // Returns the dialog so that the call can wrap createInfoDialog. A timeout is recorded as a
    // failure but does not stop the test.
    HWND show(HWND dialog) {
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        takeFocus(dialog, {dialog}, "dialog shown with the focus on OK");
        settle({dialog});
        return dialog;
    }
    // A key pressed while the dialog has the focus. The key is posted to the focus of the
    // moment it is checked, with no message handled in between; from there the dialog
    // manager takes it whatever the activation does next.
    void press(HWND dialog, WPARAM key) {
        if (!takeFocus(dialog, {dialog}, "focus on OK for the key")) return;
        HWND target = GetFocus();
        // Posted rather than sent, because IsDialogMessageA sees only what the loop takes from the
        // queue. Both messages go to the target saved above, whatever the first one does to the
        // focus.
        PostMessageA(target, WM_KEYDOWN, key, 1);
        PostMessageA(target, WM_KEYUP, key, 0xC0000001);
        settle({dialog});
    }
    // A click on the OK button of the dialog, which has the focus.
    void clickOk(HWND dialog, const std::vector<HWND>& dialogs) {
        if (!takeFocus(dialog, dialogs, "focus on OK for the click")) return;
        // BM_CLICK may have no effect while the dialog is inactive, hence the wait for the focus
        // first. It is sent, so the click has been handled on return, and settle() then deals with
        // what it left in the queue.
        SendMessageA(GetDlgItem(dialog, 1003), BM_CLICK, 0, 0);
        settle(dialogs);
    }
    // Lies in the range from WM_APP that Windows leaves to applications, so no system message has
    // this number.
    static constexpr UINT kSettleMark = WM_APP + 77;
    bool markSeen = false;
    int handled = 0;  // messages handled since the last mark was posted
    // Set to null by a test that destroys the window itself, so that TearDown does not destroy it
    // again.
    HWND owner = nullptr;
};

TEST_F(InfoDialog, IsCreatedHiddenAndOwnedWithItsTexts) {
    HWND dialog = api.createInfoDialog(owner);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
    char text[256];
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, "Property Page");
    GetDlgItemTextA(dialog, 1003, text, sizeof text);
    EXPECT_STREQ(text, "OK");
    // A second call must create a new window and not hand back the first.
    HWND second = api.createInfoDialog(owner);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, dialog);
}

// The button has the BS_NOTIFY style (0x4000 in the template's 0x50014001), so gaining the focus
// sends the dialog a WM_COMMAND with the same id as a click. A procedure that looked only at the
// id would hide the dialog at once.
TEST_F(InfoDialog, StaysVisibleWhenShownAndTheButtonGetsTheFocus) {
    HWND dialog = show(api.createInfoDialog(owner));
    EXPECT_TRUE(IsWindowVisible(dialog));
    settle({dialog});
    EXPECT_TRUE(IsWindowVisible(dialog)) << "hid itself when the button took the focus";
}

TEST_F(InfoDialog, OkClickHidesAndShowingAgainLooksTheSame) {
    HWND dialog = show(api.createInfoDialog(owner));
    ASSERT_TRUE(IsWindowVisible(dialog));
    clickOk(dialog, {dialog});
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindow(dialog)) << "hidden, not destroyed";
    show(dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    char text[256];
    GetDlgItemTextA(dialog, 1003, text, sizeof text);
    EXPECT_STREQ(text, "OK");
}

TEST_F(InfoDialog, CloseBoxAndSystemMenuCloseHide) {
    HWND dialog = show(api.createInfoDialog(owner));
    // The default handling of SC_CLOSE sends WM_CLOSE, so this takes the path of the close box;
    // the second half sends WM_CLOSE directly. The dialog has to be shown again in between because
    // the first close hid it.
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    settle({dialog});
    EXPECT_FALSE(IsWindowVisible(dialog));
    show(dialog);
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindow(dialog));
}

TEST_F(InfoDialog, KeyboardEnterHidesAndEscapeDoesNot) {
    HWND dialog = show(api.createInfoDialog(owner));
    // Escape comes first because it must leave the dialog visible, which the wait for the focus
    // before Enter needs.
    press(dialog, VK_ESCAPE);
    EXPECT_TRUE(IsWindowVisible(dialog)) << "Escape sends IDCANCEL, which is left alone";
    press(dialog, VK_RETURN);
    EXPECT_FALSE(IsWindowVisible(dialog)) << "Enter sends the default button's id";
}

// One direct call of the dialog procedure. A result of 1 means the message was handled, 0 leaves
// it to the default handling; hides tells whether the dialog must be invisible afterwards.
struct ProcRow {
    const char* name;
    UINT message;
    WPARAM wParam;
    INT_PTR result;
    bool hides;
};

TEST_F(InfoDialog, ProcedureAnswersEachMessage) {
    const ProcRow rows[] = {
        {"WM_CLOSE", WM_CLOSE, 0, 1, true},
        {"OK clicked", WM_COMMAND, MAKEWPARAM(1003, BN_CLICKED), 1, true},
        {"OK gains focus", WM_COMMAND, MAKEWPARAM(1003, BN_SETFOCUS), 0, false},
        {"OK loses focus", WM_COMMAND, MAKEWPARAM(1003, BN_KILLFOCUS), 0, false},
        {"OK double click", WM_COMMAND, MAKEWPARAM(1003, BN_DOUBLECLICKED), 0, false},
        {"IDOK", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, false},
        {"IDCANCEL", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0, false},
        {"WM_INITDIALOG", WM_INITDIALOG, 0, 0, false},
        {"WM_PAINT-like", WM_USER + 5, 0, 0, false},
    };
    HWND dialog = api.createInfoDialog(owner);
    for (const ProcRow& row : rows) {
        // Shown again for each row, since the rows that hide it would otherwise spoil the next
        // one.
        show(dialog);
        ASSERT_TRUE(IsWindowVisible(dialog)) << row.name;
        EXPECT_EQ(api.infoDialogProc(dialog, row.message, row.wParam, 0), row.result) << row.name;
        // No message is pumped after the call, so the hiding has to happen inside the procedure
        // itself.
        EXPECT_EQ(!IsWindowVisible(dialog), row.hides) << row.name;
    }
}

TEST_F(InfoDialog, TwoDialogsAreIndependentAndDieWithTheirOwner) {
    HWND first = show(api.createInfoDialog(owner));
    HWND second = show(api.createInfoDialog(owner));
    // Both dialogs are passed so that the loop offers keyboard input to each while the click on
    // the first settles.
    clickOk(first, {first, second});
    EXPECT_FALSE(IsWindowVisible(first));
    EXPECT_TRUE(IsWindowVisible(second));
    DestroyWindow(owner);
    owner = nullptr;
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(IsWindow(second));
}

}  // namespace
