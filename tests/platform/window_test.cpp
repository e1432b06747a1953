/*
 * Exercises the Win32 window calls over SDL: creation, activation, the message queue, painting,
 * bad handles and the cursor. The fixture registers a class whose procedure logs each message in
 * g_log before the default handling; a test clears the log, acts, and reads it back through Only.
 * Activation and size messages are in the log as soon as the causing call returns, while posted
 * messages and SDL events need PeekMessageA, GetMessageA or Pump. The window class, queue, screen
 * and cursor outlive a test, so TearDown resets them.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "kxp/window_test.h"

namespace {

struct Msg {
  UINT msg;
  WPARAM w;
  LPARAM l;
};
// Global because a window procedure gets no pointer to the test. The entries do not say which
// window they came from, so a test with two windows must tell them apart by order.
std::vector<Msg> g_log;

LRESULT CALLBACK Record(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  g_log.push_back({msg, w, l});
  // Each destroyed window posts a quit, with 7 as a code that the close test can recognise.
  if (msg == WM_DESTROY) PostQuitMessage(7);
  return DefWindowProcA(hwnd, msg, w, l);
}

// Messages of the kinds a test looks at, in the order they came.
std::vector<Msg> Only(std::initializer_list<UINT> kinds) {
  std::vector<Msg> out;
  // The log is the outer loop, so the result keeps the order of arrival and not that of the kinds
  // asked for. A kind listed twice would give its messages twice.
  for (const Msg& m : g_log)
    for (UINT k : kinds)
      if (m.msg == k) out.push_back(m);
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = Record;
    wc.hInstance = kxp::ProgramInstance();
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "KXClass";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  // The class goes again, with the windows still open, so the next test can
  // register it afresh. What the test left in the thread's queue (the quit
  // Record posts as a window goes) and set on the screen and the cursor go
  // too: the next test starts as a fresh process would.
  void TearDown() override {
    // Windows go before the class, because UnregisterClassA fails while a window of the class
    // exists, and before the queue is drained, because destroying them posts more messages.
    for (HWND w : windows_) DestroyWindow(w);  // fails harmlessly for those a test destroyed
    EXPECT_TRUE(UnregisterClassA("KXClass", kxp::ProgramInstance()));
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    kxp::SetScreenSize(0, 0);
    kxp::SetDesktopDepth(0);
    ClipCursor(nullptr);
  }
  // A failed creation is passed through as null and not recorded, so the caller can assert on it.
  HWND Track(HWND w) {
    if (w) windows_.push_back(w);
    return w;
  }
  // The size is that of the whole window with its frame; the client area is smaller.
  HWND Windowed(int w = 800, int h = 600) {
    return Track(CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, "KXClass", "Varn", WS_CAPTION | WS_SYSMENU, 0,
                                 0, w, h, nullptr, nullptr, kxp::ProgramInstance(), nullptr));
  }
  std::vector<HWND> windows_;
  // Runs until the queue is empty. TranslateMessage is what turns a key press into WM_CHAR. A
  // WM_QUIT met here is taken out and lost, so a test that looks for one must peek for itself.
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
};

TEST_F(WindowTest, CaptionedWindowHasSmallerClientAreaPopupDoesNot) {
  HWND w = Windowed();
  ASSERT_TRUE(w);
  RECT outer, client;
  GetWindowRect(w, &outer);
  GetClientRect(w, &client);
  EXPECT_EQ(outer.right - outer.left, 800);
  EXPECT_EQ(outer.bottom - outer.top, 600);
  EXPECT_LT(client.right, 800);
  EXPECT_LT(client.bottom, 600);
  EXPECT_GT(client.right, 700);
  // The frame is the one AdjustWindowRectEx adds.
  RECT adj{0, 0, client.right, client.bottom};
  // Growing the client rectangle by the frame must give back the 800 by 600 asked for. The left
  // and top edges become negative, hence the differences below.
  AdjustWindowRectEx(&adj, WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
  EXPECT_EQ(adj.right - adj.left, 800);
  EXPECT_EQ(adj.bottom - adj.top, 600);
  // The client area starts below the caption.
  POINT p{outer.left, outer.top};
  // The outer corner lies left of and above the client origin, so both coordinates come out
  // negative: x by the border, y by the border and the caption.
  ScreenToClient(w, &p);
  EXPECT_LT(p.x, 0);
  EXPECT_LT(p.y, -15);

  HWND full = Track(CreateWindowExA(WS_EX_TOPMOST, "KXClass", "Varn", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                    GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(full);
  GetClientRect(full, &client);
  EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYSCREEN));
  ASSERT_NE(kxp::SdlWindowOf(full), nullptr);
  int sw, sh;
  SDL_GetWindowSize(kxp::SdlWindowOf(w), &sw, &sh);
  GetClientRect(w, &client);  // the SDL window carries the client area
  EXPECT_EQ(sw, client.right);
  EXPECT_EQ(sh, client.bottom);
}

TEST_F(WindowTest, GlContextOnTheWindowHasDepthAndStencil) {
  HWND w = Windowed(320, 240);
  SDL_Window* sw = kxp::SdlWindowOf(w);
  ASSERT_NE(sw, nullptr);
  SDL_GLContext gl = SDL_GL_CreateContext(sw);
  ASSERT_NE(gl, nullptr) << SDL_GetError();
  int depth = 0, stencil = 0;
  // SDL reads these from the current context, which SDL_GL_CreateContext has just made current.
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
  EXPECT_GE(depth, 24);
  EXPECT_GE(stencil, 8);
  // The context goes before the window it was made on.
  SDL_GL_DeleteContext(gl);
  DestroyWindow(w);
}

TEST_F(WindowTest, HeadlessScreenAndDesktop) {
  EXPECT_TRUE(kxp::Headless());
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  // This is the client height of a maximised window, so it is the screen's height less at least
  // the caption.
  EXPECT_GT(GetSystemMetrics(SM_CYFULLSCREEN), 0);
  EXPECT_LT(GetSystemMetrics(SM_CYFULLSCREEN), 768);
  HDC dc = GetDC(GetDesktopWindow());
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  // The device context taken earlier must report the new depth, so the value is looked up at each
  // call and not kept from GetDC.
  kxp::SetDesktopDepth(16);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  ReleaseDC(GetDesktopWindow(), dc);
  kxp::SetScreenSize(800, 600);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
}

TEST_F(WindowTest, ActivationFollowsWindowsRules) {
  HWND w = Windowed();
  ASSERT_TRUE(w);
  // The window was created without WS_VISIBLE, and creation alone activates nothing.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // Bringing a (still hidden) window to the front activates it.
  g_log.clear();
  BringWindowToTop(w);
  auto act = Only({WM_ACTIVATEAPP, WM_ACTIVATE});
  ASSERT_EQ(act.size(), 2u);
  EXPECT_EQ(act[0].msg, UINT(WM_ACTIVATEAPP));
  EXPECT_EQ(act[0].w, WPARAM(TRUE));
  EXPECT_EQ(act[1].msg, UINT(WM_ACTIVATE));
  EXPECT_EQ(LOWORD(act[1].w), WA_ACTIVE);
  EXPECT_EQ(HIWORD(act[1].w), 0);
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), w);

  // Already active: showing it sends no second activation.
  g_log.clear();
  ShowWindow(w, SW_SHOWNORMAL);
  EXPECT_TRUE(Only({WM_ACTIVATEAPP, WM_ACTIVATE}).empty());
  EXPECT_TRUE(IsWindowVisible(w));

  g_log.clear();
  kxp::DeactivateApp();
  act = Only({WM_ACTIVATEAPP, WM_ACTIVATE});
  // Losing activation runs in the opposite order to gaining it: the window hears first, then the
  // application.
  ASSERT_EQ(act.size(), 2u);
  EXPECT_EQ(act[0].msg, UINT(WM_ACTIVATE));
  EXPECT_EQ(LOWORD(act[0].w), WA_INACTIVE);
  EXPECT_EQ(act[1].msg, UINT(WM_ACTIVATEAPP));
  EXPECT_EQ(act[1].w, WPARAM(FALSE));
  EXPECT_EQ(GetActiveWindow(), nullptr);

  g_log.clear();
  kxp::ActivateWindow(w);
  act = Only({WM_ACTIVATEAPP, WM_ACTIVATE});
  ASSERT_EQ(act.size(), 2u);
  // Activation by this route counts as a click, which the low word tells apart from the WA_ACTIVE
  // seen above.
  EXPECT_EQ(LOWORD(act[1].w), WA_CLICKACTIVE);
  EXPECT_EQ(GetActiveWindow(), w);
}

TEST_F(WindowTest, MinimisedWindowHasEmptyClientAreaAndIsInactive) {
  HWND w = Windowed();
  ShowWindow(w, SW_SHOWNORMAL);
  g_log.clear();
  kxp::MinimiseWindow(w);
  RECT r;
  GetClientRect(w, &r);
  EXPECT_TRUE(IsRectEmpty(&r));
  EXPECT_TRUE(IsIconic(w));
  auto sizes = Only({WM_SIZE});
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].w, WPARAM(SIZE_MINIMIZED));
  auto act = Only({WM_ACTIVATE});
  ASSERT_EQ(act.size(), 1u);
  // WM_ACTIVATE packs two values: the low word is the new state and the high word is nonzero while
  // the window is minimised.
  EXPECT_EQ(LOWORD(act[0].w), WA_INACTIVE);
  EXPECT_NE(HIWORD(act[0].w), 0);  // the minimised flag
  EXPECT_EQ(GetActiveWindow(), nullptr);

  g_log.clear();
  kxp::RestoreWindow(w);
  GetClientRect(w, &r);
  EXPECT_FALSE(IsRectEmpty(&r));
  EXPECT_EQ(GetActiveWindow(), w);
  act = Only({WM_ACTIVATE});
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(act[0].w, WPARAM(WA_ACTIVE));  // active and no longer minimised

  // Shown minimised: active, with the minimised flag.
  HWND w2 = Windowed();
  g_log.clear();
  ShowWindow(w2, SW_SHOWMINIMIZED);
  act = Only({WM_ACTIVATE});
  ASSERT_FALSE(act.empty());
  // The first window was active until now, so its own deactivation may be in the same log; the
  // last entry is the one for w2. The expected value is state 1 in the low word and flag 1 in the
  // high word, 0x10001.
  EXPECT_EQ(act.back().w, MAKEWPARAM(WA_ACTIVE, 1));
  EXPECT_EQ(GetActiveWindow(), w2);
}

TEST_F(WindowTest, PumpDeliversSdlInputAsWindowMessages) {
  HWND w = Windowed();
  ShowWindow(w, SW_SHOWNORMAL);
  SDL_Window* sw = kxp::SdlWindowOf(w);
  ASSERT_NE(sw, nullptr);
  // Flushes what showing the window queued, so that the counts below cover only the injected
  // input.
  Pump();
  g_log.clear();

  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(sw);
  e.motion.x = 100;
  e.motion.y = 50;
  SDL_PushEvent(&e);
  // SDL_Event is a union, so fields left from the previous event would otherwise be read as part
  // of the next one.
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(sw);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = 100;
  e.button.y = 50;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(sw);
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_A;
  e.key.keysym.sym = SDLK_a;
  SDL_PushEvent(&e);
  Pump();

  auto mouse = Only({WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN});
  // Two mouse events give four messages, since a WM_SETCURSOR goes ahead of each. Its low word
  // holds the hit-test result and its high word the mouse message that caused it.
  ASSERT_EQ(mouse.size(), 4u);
  EXPECT_EQ(mouse[0].msg, UINT(WM_SETCURSOR));
  EXPECT_EQ(LOWORD(mouse[0].l), HTCLIENT);
  EXPECT_EQ(mouse[1].msg, UINT(WM_MOUSEMOVE));
  EXPECT_EQ(GET_X_LPARAM(mouse[1].l), 100);
  EXPECT_EQ(GET_Y_LPARAM(mouse[1].l), 50);
  EXPECT_EQ(mouse[2].msg, UINT(WM_SETCURSOR));
  EXPECT_EQ(HIWORD(mouse[2].l), WM_LBUTTONDOWN);
  EXPECT_EQ(mouse[3].msg, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(mouse[3].w & MK_LBUTTON, WPARAM(MK_LBUTTON));
  POINT p;
  // The injected motion also moves the cursor position, which is kept in screen coordinates and so
  // is converted back.
  GetCursorPos(&p);
  ScreenToClient(w, &p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);

  auto keys = Only({WM_KEYDOWN, WM_CHAR});
  ASSERT_EQ(keys.size(), 2u);
  // WM_KEYDOWN carries the virtual key, which is the capital letter whatever the shift state;
  // WM_CHAR carries the character typed, lower case here.
  EXPECT_EQ(keys[0].w, WPARAM('A'));
  EXPECT_EQ((keys[0].l >> 16) & 0xFF, 0x1E);  // the key's scan code
  EXPECT_EQ(keys[1].w, WPARAM('a'));

  // Closing the window from outside: WM_CLOSE, WM_DESTROY, then WM_QUIT.
  g_log.clear();
  e = SDL_Event{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(sw);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  MSG m;
  // One peek does the whole chain: it turns the SDL event into WM_CLOSE, the default handling
  // destroys the window, Record posts the quit on WM_DESTROY, and that quit is what the peek
  // returns.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, WPARAM(7));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(kxp::SdlWindowOf(w), nullptr);
  ASSERT_FALSE(Only({WM_CLOSE}).empty());
  ASSERT_FALSE(Only({WM_DESTROY}).empty());
}

TEST_F(WindowTest, PaintIsPendingUntilPaintedAndPostedMessagesComeFirst) {
  HWND w = Windowed();
  ShowWindow(w, SW_SHOWNORMAL);
  PostMessageA(w, WM_USER, 1, 2);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // WM_PAINT comes only once no posted message is left. PM_REMOVE does not take it away; it
  // returns until BeginPaint validates the window.
  EXPECT_EQ(m.message, UINT(WM_PAINT));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // not painted yet: still there
  EXPECT_EQ(m.message, UINT(WM_PAINT));
  PAINTSTRUCT ps;
  EXPECT_NE(BeginPaint(w, &ps), nullptr);
  EndPaint(w, &ps);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // A message filter leaves other messages in the queue.
  PostMessageA(w, WM_USER + 1, 0, 0);
  PostMessageA(w, WM_USER + 2, 0, 0);
  // A range of one message picks the later post and leaves the earlier one for the unfiltered
  // peek.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 2));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 1));
}

TEST_F(WindowTest, GetMessageEndsAtQuit) {
  HWND w = Windowed();
  PostMessageA(w, WM_USER, 0, 0);
  PostQuitMessage(3);
  MSG m;
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
  EXPECT_EQ(m.message, UINT(WM_USER));
  // The quit waits until the posted message has been fetched, and only then does the result become
  // FALSE.
  EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.wParam, WPARAM(3));
  // An invalid window gives -1, which is not FALSE, so a loop that tests only for nonzero would go
  // on.
  EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(0x99), 0, 0), -1);
}

TEST_F(WindowTest, BadHandlesAndClassesFailCleanly) {
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
  WNDCLASSA again{};
  again.lpszClassName = "kxclass";  // names are matched without regard to case
  EXPECT_EQ(RegisterClassA(&again), 0);
  HWND bogus = reinterpret_cast<HWND>(0x1234);
  RECT r;
  EXPECT_FALSE(IsWindow(bogus));
  EXPECT_FALSE(GetClientRect(bogus, &r));
  EXPECT_FALSE(DestroyWindow(bogus));
  EXPECT_FALSE(ShowWindow(bogus, SW_SHOW));
  EXPECT_EQ(SendMessageA(bogus, WM_USER, 0, 0), 0);
  // The handle stays in windows_ after this, so TearDown tries it once more.
  HWND w = Windowed();
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(WindowTest, CursorCountClipAndPosition) {
  // ShowCursor returns a running count that starts at 0, and the cursor is visible while it is not
  // negative; each hide needs its own show.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);  // shown again, as the next test expects it
  RECT clip{10, 20, 110, 220};
  ClipCursor(&clip);
  SetCursorPos(500, 5);
  POINT p;
  GetCursorPos(&p);
  // The right and bottom edges of the clip are exclusive: x = 500 is held to 110 - 1 = 109, and y
  // = 5 is raised to 20.
  EXPECT_EQ(p.x, 109);
  EXPECT_EQ(p.y, 20);
  ClipCursor(nullptr);
  SetCursorPos(500, 5);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 500);
}

}  // namespace
