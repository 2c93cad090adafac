// vornalt_driver.exe: drives a running vornalt.exe from outside, as the
// end-to-end tests need, through window messages. Run in the same Wine
// prefix and display. Commands run in the order given; the first that fails
// ends the driver with exit code 1 and a line on stderr.
//
//   dialog MS                 wait until the main dialog is shown
//   gone MS                   wait until the main dialog is gone
//   box CAPTION MS            wait for a message box, print its text
//   answer CAPTION BUTTON     press a button of a message box or another dialog
//                             (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7)
//   set ID TEXT               set a control's text (WM_SETTEXT)
//   get ID                    print a control's text
//   check ID 0|1              set a check box
//   checked ID                print a check box's state
//   click ID                  press a button (posted BM_CLICK)
//   wait-focus ID MS          wait until control ID of the dialog has the focus
//   wait-text ID TEXT MS      wait until a control's text is TEXT
//   owner CAPTION             print a message box's owner: "dialog" (the main
//                             dialog), "none" or "other"
//   close                     press the main dialog's close box
//
// TEXT takes the escapes \r, \n, \t and \\; printed texts use the same.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "resources/resource_ids.h"

namespace {

constexpr int kBoxTextId = 0xFFFF;  // the text of a message box
constexpr DWORD kPollMs = 20;
constexpr UINT kSendTimeoutMs = 5000;

enum class Kind { MainDialog, MessageBox, OtherDialog };

struct Search {
  const char* caption;
  Kind kind;
  HWND found;
};

bool IsDialogWindow(HWND window) {
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  return std::strcmp(className, "#32770") == 0 && IsWindowVisible(window);
}

BOOL CALLBACK MatchWindow(HWND window, LPARAM context) {
  Search& search = *reinterpret_cast<Search*>(context);
  if (!IsDialogWindow(window)) return TRUE;
  char caption[256] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::strcmp(caption, search.caption) != 0) return TRUE;
  const bool isMain = GetDlgItem(window, IDC_FIND) != nullptr;
  const bool isBox = !isMain && GetDlgItem(window, kBoxTextId) != nullptr;
  const bool matches = search.kind == Kind::MainDialog   ? isMain
                       : search.kind == Kind::MessageBox ? isBox
                                                         : !isMain;
  if (matches) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindDialog(const char* caption, Kind kind) {
  Search search{caption, kind, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindMainDialog() {
  return FindDialog("Quillmend", Kind::MainDialog);
}

// Polls until found() answers a window, or the time is up.
template <typename Finder>
HWND WaitFor(Finder found, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND window = found()) return window;
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(kPollMs);
  }
}

std::string Unescape(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '\\' || p[1] == '\0') {
      out += *p;
      continue;
    }
    ++p;
    switch (*p) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      default:
        out += *p;
        break;
    }
  }
  return out;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}

bool ReadText(HWND window, std::string& text) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                           &length)) {
    return false;
  }
  std::string buffer(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(&buffer[0]),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied)) {
    return false;
  }
  text.assign(buffer.data(), copied);
  return true;
}

int Fail(const char* what, const char* detail) {
  std::fprintf(stderr, "driver: %s %s\n", what, detail);
  return 1;
}

HWND Control(int id) {
  HWND dialog = FindMainDialog();
  return dialog != nullptr ? GetDlgItem(dialog, id) : nullptr;
}

int FocusedControl() {
  HWND dialog = FindMainDialog();
  if (dialog == nullptr) return -1;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return -1;
  if (info.hwndFocus == nullptr || GetParent(info.hwndFocus) != dialog) return -1;
  return GetDlgCtrlID(info.hwndFocus);
}

// Runs the command at argv[i]; advances i past its arguments.
int RunCommand(int argc, char** argv, int& i) {
  const std::string command = argv[i++];
  auto arg = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : nullptr; };
  auto number = [&](int k) { return std::strtoul(arg(k), nullptr, 0); };
  auto need = [&](int count) { return i + count <= argc; };
  if (command == "dialog" && need(1)) {
    const DWORD timeoutMs = number(0);
    i += 1;
    return WaitFor(FindMainDialog, timeoutMs) ? 0 : Fail("no main dialog", "");
  }
  if (command == "gone" && need(1)) {
    const DWORD timeoutMs = number(0);
    i += 1;
    const DWORD start = GetTickCount();
    while (FindMainDialog() != nullptr) {
      if (GetTickCount() - start >= timeoutMs) return Fail("main dialog still there", "");
      Sleep(kPollMs);
    }
    return 0;
  }
  if (command == "box" && need(2)) {
    const char* caption = arg(0);
    const DWORD timeoutMs = number(1);
    i += 2;
    HWND box = WaitFor([&] { return FindDialog(caption, Kind::MessageBox); }, timeoutMs);
    std::string text;
    if (box == nullptr || !ReadText(GetDlgItem(box, kBoxTextId), text)) {
      return Fail("no message box", caption);
    }
    std::printf("%s\n", Escape(text).c_str());
    return 0;
  }
  if (command == "answer" && need(2)) {
    const char* caption = arg(0);
    const int button = static_cast<int>(number(1));
    i += 2;
    HWND box = WaitFor([&] { return FindDialog(caption, Kind::OtherDialog); }, kSendTimeoutMs);
    HWND control = box != nullptr ? GetDlgItem(box, button) : nullptr;
    if (control == nullptr) return Fail("no message box button in", caption);
    PostMessageA(control, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == "set" && need(2)) {
    HWND control = Control(static_cast<int>(number(0)));
    const std::string text = Unescape(arg(1));
    i += 2;
    DWORD_PTR result = 0;
    if (control == nullptr ||
        !SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                             SMTO_ABORTIFHUNG, kSendTimeoutMs, &result)) {
      return Fail("cannot set text of", argv[i - 2]);
    }
    return 0;
  }
  if (command == "get" && need(1)) {
    HWND control = Control(static_cast<int>(number(0)));
    i += 1;
    std::string text;
    if (control == nullptr || !ReadText(control, text)) return Fail("cannot read", argv[i - 1]);
    std::printf("%s\n", Escape(text).c_str());
    return 0;
  }
  if (command == "check" && need(2)) {
    HWND control = Control(static_cast<int>(number(0)));
    const WPARAM state = number(1) != 0 ? BST_CHECKED : BST_UNCHECKED;
    i += 2;
    DWORD_PTR result = 0;
    if (control == nullptr || !SendMessageTimeoutA(control, BM_SETCHECK, state, 0, SMTO_ABORTIFHUNG,
                                                   kSendTimeoutMs, &result)) {
      return Fail("cannot check", argv[i - 2]);
    }
    return 0;
  }
  if (command == "checked" && need(1)) {
    HWND control = Control(static_cast<int>(number(0)));
    i += 1;
    DWORD_PTR state = 0;
    if (control == nullptr || !SendMessageTimeoutA(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG,
                                                   kSendTimeoutMs, &state)) {
      return Fail("cannot read check box", argv[i - 1]);
    }
    std::printf("%lu\n", static_cast<unsigned long>(state));
    return 0;
  }
  if (command == "click" && need(1)) {
    HWND control = Control(static_cast<int>(number(0)));
    i += 1;
    if (control == nullptr) return Fail("no button", argv[i - 1]);
    PostMessageA(control, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == "wait-focus" && need(2)) {
    const int id = static_cast<int>(number(0));
    const DWORD timeoutMs = number(1);
    i += 2;
    const DWORD start = GetTickCount();
    while (FocusedControl() != id) {
      if (GetTickCount() - start >= timeoutMs) {
        std::fprintf(stderr, "driver: focus on %d, not %d\n", FocusedControl(), id);
        return 1;
      }
      Sleep(kPollMs);
    }
    return 0;
  }
  if (command == "wait-text" && need(3)) {
    const int id = static_cast<int>(number(0));
    const std::string expected = Unescape(arg(1));
    const DWORD timeoutMs = number(2);
    i += 3;
    const DWORD start = GetTickCount();
    std::string text;
    for (;;) {
      HWND control = Control(id);
      if (control != nullptr && ReadText(control, text) && text == expected) return 0;
      if (GetTickCount() - start >= timeoutMs) {
        std::fprintf(stderr, "driver: text of %d is \"%s\"\n", id, Escape(text).c_str());
        return 1;
      }
      Sleep(kPollMs);
    }
  }
  if (command == "owner" && need(1)) {
    const char* caption = arg(0);
    i += 1;
    HWND box = WaitFor([&] { return FindDialog(caption, Kind::MessageBox); }, kSendTimeoutMs);
    if (box == nullptr) return Fail("no message box", caption);
    HWND owner = GetWindow(box, GW_OWNER);
    std::printf("%s\n", owner == nullptr ? "none" : owner == FindMainDialog() ? "dialog" : "other");
    return 0;
  }
  if (command == "close") {
    HWND dialog = FindMainDialog();
    if (dialog == nullptr) return Fail("no main dialog", "");
    PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
  }
  return Fail("unknown command or missing arguments:", command.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // texts are printed with \n only
  for (int i = 1; i < argc;) {
    if (RunCommand(argc, argv, i) != 0) return 1;
    std::fflush(stdout);
  }
  return 0;
}
