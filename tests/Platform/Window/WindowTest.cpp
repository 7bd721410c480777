// Windows on the offscreen driver: creation, geometry, showing, placement and presenting pixels.

#include "Platform/Window/Window.h"
#include "Platform/Window/WindowSystem.h"

#include "Support/Platform/InputSimulator.h"
#include "Support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace QZ::Platform {
namespace {

using test::InputSimulator;
using test::OffscreenWindowSystem;
using test::SimulatedWindowChange;

// A premultiplied back buffer whose pixel (x, y) is opaque, red x, green y, blue 7, apart from what a
// test paints into it.
struct BackBuffer {
  // Fills every pixel in BGRA byte order, red from x and green from y, so the expected colour of
  // any untouched pixel can be computed. For example, (42, 99) is stored as bytes 7, 99, 42, 255.
  // The byte count is multiplied in 32-bit ints before it is widened, and coordinates above 255
  // would wrap in the uint8 casts.
  BackBuffer(std::int32_t w, std::int32_t h) : width(w), height(h), bytes(static_cast<std::size_t>(w * h * 4)) {
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x)
        Set(x, y, 7, static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x), 255);
    }
  }
  // Takes channels blue first to match the byte order in memory. It does no bounds check, so x and
  // y must lie inside the buffer.
  void Set(std::int32_t x, std::int32_t y, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
    std::uint8_t* p = &bytes[static_cast<std::size_t>((y * width + x) * 4)];
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
  }
  // Rows are packed, so the stride is exactly width * 4 bytes.
  PixelView View(PixelAlpha alpha = PixelAlpha::kPremultiplied) const {
    return {bytes.data(), width, height, width * 4, alpha};
  }
  std::int32_t width;
  std::int32_t height;
  std::vector<std::uint8_t> bytes;
};

// Packs an opaque colour as 0xAARRGGBB, the format ReadPixels returns. For example, Opaque(42, 99,
// 7) is 0xFF2A6307.
std::uint32_t Opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

class WindowTest : public ::testing::Test {
protected:
  // Each test depends on the offscreen system having started when the fixture was built.
  void SetUp() override { ASSERT_TRUE(mSystem.IsStarted()); }
  OffscreenWindowSystem mSystem;
};

TEST_F(WindowTest, ANewWindowHasItsTitleBoundsAndIdUntilItIsDestroyed) {
  WindowStatus status = WindowStatus::kFailed;
  std::unique_ptr<Window> window = Window::Create({"Pellan Vorn \xE2\x80\x93 Editor", {10, 20, 100, 80}}, &status);
  ASSERT_TRUE(window);
  EXPECT_EQ(status, WindowStatus::kOk);
  EXPECT_EQ(window->GetTitle(), "Pellan Vorn \xE2\x80\x93 Editor");
  EXPECT_EQ(window->GetClientBounds(), (WindowRect{10, 20, 100, 80}));
  EXPECT_EQ(window->GetFrame(), WindowFrame{}) << "the offscreen driver draws no frame";
  EXPECT_EQ(window->GetWindowBounds(), (WindowRect{10, 20, 100, 80}));
  // With an empty frame, client and screen coordinates differ only by the client origin: (1, 2) +
  // (10, 20) = (11, 22).
  EXPECT_EQ(window->ClientToScreen({1, 2}), (WindowPoint{11, 22}));
  EXPECT_EQ(window->ScreenToClient({11, 22}), (WindowPoint{1, 2}));
  EXPECT_TRUE(window->IsScreenPointOver({10, 20}));
  // x = 110 is 10 + 100, one past the last column, so the right edge is exclusive.
  EXPECT_FALSE(window->IsScreenPointOver({110, 20}));
  EXPECT_FALSE(window->IsScreenPointInFrame({10, 20}));
  // This passes only when the new window reports itself enabled.
  EXPECT_FALSE(window->IsEnabled() == false);
  EXPECT_NE(window->GetNativeHandle(), nullptr);

  EXPECT_TRUE(window->SetTitle("Other"));
  EXPECT_EQ(window->GetTitle(), "Other");
  EXPECT_TRUE(window->SetClientBounds({30, 40, 120, 90}));
  EXPECT_EQ(window->GetClientBounds(), (WindowRect{30, 40, 120, 90}));
  // A zero width is refused, and the bounds set just before remain.
  EXPECT_FALSE(window->SetClientBounds({30, 40, 0, 90}));

  const WindowId id = window->GetId();
  EXPECT_NE(id, kNoWindow);
  EXPECT_EQ(Window::FromId(id), window.get());
  window.reset();
  // Destroying the window drops its id from the lookup.
  EXPECT_EQ(Window::FromId(id), nullptr);
  std::unique_ptr<Window> next = Window::Create({"next", {0, 0, 5, 5}});
  ASSERT_TRUE(next);
  EXPECT_NE(next->GetId(), id) << "ids are not reused";
}

TEST_F(WindowTest, CreateRefusesEmptySizesAndAStoppedWindowSystem) {
  WindowStatus status = WindowStatus::kOk;
  // The status is overwritten on each failed call, so each expectation checks only the call just
  // before it.
  EXPECT_FALSE(Window::Create({"x", {0, 0, 0, 10}}, &status));
  EXPECT_EQ(status, WindowStatus::kInvalidSize);
  EXPECT_FALSE(Window::Create({"x", {0, 0, 10, -1}}, &status));
  EXPECT_EQ(status, WindowStatus::kInvalidSize);

  // With the system stopped, creation and both posts fail instead of acting.
  StopWindowSystem();
  EXPECT_FALSE(IsWindowSystemStarted());
  EXPECT_FALSE(Window::Create({"x", {0, 0, 10, 10}}, &status));
  EXPECT_EQ(status, WindowStatus::kNotStarted);
  EXPECT_FALSE(PostQuit());
  EXPECT_FALSE(PostWake());
  // The fixture's member is destroyed after the test, so the system has to be running again by
  // then.
  ASSERT_TRUE(StartWindowSystem()); // for the fixture's stop
}

TEST_F(WindowTest, ShowAndHideAnswerWhetherTheWindowWasVisible) {
  std::unique_ptr<Window> window = Window::Create({"show", {0, 0, 40, 30}});
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->IsVisible());
  // Show and Hide return the visibility from before the call, not whether anything changed.
  EXPECT_FALSE(window->Show());
  EXPECT_TRUE(window->IsVisible());
  EXPECT_TRUE(window->Show());
  EXPECT_TRUE(window->Hide());
  EXPECT_FALSE(window->Hide());
  EXPECT_FALSE(window->IsVisible());

  // With the fourth flag set, the window starts visible without a call to Show.
  std::unique_ptr<Window> shown = Window::Create({"shown", {0, 0, 40, 30}, false, true});
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->IsVisible());
}

TEST_F(WindowTest, PlacementKeepsTheRestoredBoundsWhileMaximisedOrMinimised) {
  std::unique_ptr<Window> window = Window::Create({"placed", {50, 60, 300, 200}, true, true});
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetPlacement(), (WindowPlacement{WindowShowState::kRestored, {50, 60, 300, 200}}));

  const WindowPlacement maximised{WindowShowState::kMaximised, {70, 80, 320, 240}};
  ASSERT_TRUE(window->SetPlacement(maximised));
  EXPECT_EQ(window->GetPlacement(), maximised);
  EXPECT_EQ(window->GetShowState(), WindowShowState::kMaximised);

  // While maximised, the window manager's size changes do not become the restored bounds.
  InputSimulator simulator;
  // A size change reported while maximised only resizes the window. The saved normal bounds stay
  // 70, 80, 320, 240.
  window->SetClientBounds({0, 0, 1024, 768});
  simulator.Change(window->GetId(), SimulatedWindowChange::kSizeChanged, 1024, 768);
  const std::vector<WindowEvent> sizes = OffscreenWindowSystem::TakeWindowEvents(WindowEventKind::kSize);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back().showState, WindowShowState::kMaximised);
  EXPECT_EQ(window->GetPlacement().normalBounds, (WindowRect{70, 80, 320, 240}));

  window->Restore();
  // Restoring first means the placement's normal bounds are applied directly as the client bounds.
  ASSERT_TRUE(window->SetPlacement({WindowShowState::kRestored, {70, 80, 320, 240}}));
  EXPECT_EQ(window->GetClientBounds(), (WindowRect{70, 80, 320, 240}));

  window->Minimise();
  EXPECT_EQ(window->GetPlacement(), (WindowPlacement{WindowShowState::kMinimised, {70, 80, 320, 240}}));
  // Empty normal bounds reject the whole placement, so the minimised state is kept as well.
  EXPECT_FALSE(window->SetPlacement({WindowShowState::kRestored, {0, 0, 0, 0}}));
  EXPECT_EQ(window->GetShowState(), WindowShowState::kMinimised);
}

TEST_F(WindowTest, PresentCopiesOnlyTheDirtyRectanglesClippedToTheClientArea) {
  std::unique_ptr<Window> window = Window::Create({"present", {0, 0, 100, 100}, false, true});
  ASSERT_TRUE(window);
  BackBuffer buffer(100, 100);
  // The first present paints the gradient everywhere, which is the baseline for the partial
  // present below.
  ASSERT_TRUE(window->PresentAll(buffer.View()));
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(window->ReadPixels({0, 0, 100, 100}, pixels));
  EXPECT_EQ(pixels[0], Opaque(0, 0, 7));
  EXPECT_EQ(pixels[99 * 100 + 42], Opaque(42, 99, 7));

  // Paint everything white, present two rectangles, one half outside: only their visible parts change.
  for (std::int32_t y = 0; y < 100; ++y) {
    for (std::int32_t x = 0; x < 100; ++x)
      buffer.Set(x, y, 255, 255, 255, 255);
  }
  // The first rectangle clips to columns and rows 0 to 19. The second clips to x 90 to 99 and y 95
  // to 99. The third lies wholly right of the 100-wide client area and changes nothing.
  const std::array<WindowRect, 3> dirty{{{-10, -10, 30, 30}, {90, 95, 50, 50}, {200, 0, 10, 10}}};
  ASSERT_TRUE(window->Present(buffer.View(), dirty));
  ASSERT_TRUE(window->ReadPixels({0, 0, 100, 100}, pixels));
  auto at = [&](std::int32_t x, std::int32_t y) { return pixels[static_cast<std::size_t>(y * 100 + x)]; };
  EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(at(19, 19), 0xFFFFFFFFu);
  // Column 20 and row 20 lie just past the clipped first rectangle, so they keep the gradient.
  EXPECT_EQ(at(20, 19), Opaque(20, 19, 7));
  EXPECT_EQ(at(19, 20), Opaque(19, 20, 7));
  EXPECT_EQ(at(90, 95), 0xFFFFFFFFu);
  EXPECT_EQ(at(99, 99), 0xFFFFFFFFu);
  // Column 89 is one left of the second rectangle, so its gradient value survives even on the
  // bottom row.
  EXPECT_EQ(at(89, 99), Opaque(89, 99, 7));
  EXPECT_EQ(at(50, 50), Opaque(50, 50, 7));
}

TEST_F(WindowTest, TransparentPixelsShowAsDrawnOverBlack) {
  std::unique_ptr<Window> window = Window::Create({"alpha", {0, 0, 4, 1}, false, true});
  ASSERT_TRUE(window);
  BackBuffer buffer(4, 1);
  buffer.Set(0, 0, 50, 100, 200, 128); // premultiplied: as it stands
  buffer.Set(1, 0, 0, 0, 0, 0);        // transparent
  buffer.Set(2, 0, 10, 20, 30, 255);
  buffer.Set(3, 0, 255, 255, 255, 0);
  std::vector<std::uint32_t> pixels;
  ASSERT_TRUE(window->PresentAll(buffer.View(PixelAlpha::kPremultiplied)));
  ASSERT_TRUE(window->ReadPixels({0, 0, 4, 1}, pixels));
  // Premultiplied pixels are shown as stored, alpha ignored. So the zero-alpha white at index 3
  // still shows white.
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{Opaque(200, 100, 50), Opaque(0, 0, 0), Opaque(30, 20, 10),
                                                Opaque(255, 255, 255)}));

  // Straight alpha is multiplied in over black. For example, 200 * 128 / 255 gives 100, 100 gives
  // 50, and 50 gives 25. A zero alpha turns white into black.
  ASSERT_TRUE(window->PresentAll(buffer.View(PixelAlpha::kStraight)));
  ASSERT_TRUE(window->ReadPixels({0, 0, 4, 1}, pixels));
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{Opaque(100, 50, 25), Opaque(0, 0, 0), Opaque(30, 20, 10),
                                                Opaque(0, 0, 0)}));
}

// Both presents below that are refused leave the window unchanged and report failure.
TEST_F(WindowTest, PresentFollowsTheWindowSizeAndRefusesAnEmptyView) {
  std::unique_ptr<Window> window = Window::Create({"resize", {0, 0, 20, 20}, true, true});
  ASSERT_TRUE(window);
  EXPECT_FALSE(window->PresentAll(PixelView{}));
  BackBuffer narrow(20, 20);
  EXPECT_FALSE(window->PresentAll({narrow.bytes.data(), 20, 20, 40, PixelAlpha::kPremultiplied}))
      << "a stride shorter than a row";

  ASSERT_TRUE(window->SetClientBounds({0, 0, 60, 40}));
  BackBuffer buffer(60, 40);
  ASSERT_TRUE(window->PresentAll(buffer.View()));
  std::vector<std::uint32_t> pixels;
  // The read rectangle's own row-major layout indexes the result. So 9 * 10 + 9 is screen pixel
  // (59, 39), the last in the 60 by 40 client area.
  ASSERT_TRUE(window->ReadPixels({50, 30, 10, 10}, pixels));
  EXPECT_EQ(pixels[9 * 10 + 9], Opaque(59, 39, 7));
  // Width 11 from x = 50 reaches column 60, past the last column, 59, so the whole read is refused
  // rather than clipped.
  EXPECT_FALSE(window->ReadPixels({50, 30, 11, 10}, pixels)) << "beyond the client area";
  EXPECT_FALSE(window->ReadPixels({0, 0, 0, 0}, pixels));
}

TEST_F(WindowTest, TheScreenHasAWorkAreaAndADpi) {
  const WindowRect screen = GetScreenBounds();
  const WindowRect work = GetWorkArea();
  EXPECT_FALSE(screen.IsEmpty());
  EXPECT_FALSE(work.IsEmpty());
  // Only the width is compared, since the work area lies within the screen.
  EXPECT_LE(work.width, screen.width);
  EXPECT_EQ(GetScreenDpi(), kDefaultScreenDpi) << "the offscreen driver cannot tell";
}

} // namespace
} // namespace QZ::Platform
