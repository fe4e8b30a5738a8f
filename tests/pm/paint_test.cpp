// Painting: update rectangles, presentation spaces and the drawing record.
#include <os2/testing/draw_record.h>
#include <os2/testing/pm_testing.h>

#include "pm_test_support.h"

namespace pm_test {
namespace {

using os2::testing::DrawRecord;

class Painting : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    os2::testing::clear_records();
  }
};

TEST_F(Painting, BeginPaintHandsOutTheUpdateRectangleAndValidates) {
  HWND window = create(HWND_DESKTOP, WS_VISIBLE, 0, 100, 50);
  pump();
  RECTL first{10, 10, 20, 20};
  RECTL second{30, 5, 40, 15};
  WinInvalidateRect(window, &first, FALSE);
  WinInvalidateRect(window, &second, FALSE);
  RECTL outside{90, 40, 200, 200};
  WinInvalidateRect(window, &outside, FALSE);
  RECTL update{};
  HPS hps = WinBeginPaint(window, NULLHANDLE, &update);
  ASSERT_NE(hps, NULLHANDLE);
  EXPECT_EQ(update.xLeft, 10);
  EXPECT_EQ(update.yBottom, 5);
  EXPECT_EQ(update.xRight, 100) << "clipped to the window";
  EXPECT_EQ(update.yTop, 50);
  EXPECT_TRUE(WinEndPaint(hps));
  EXPECT_TRUE(pump().empty()) << "validated";
  EXPECT_FALSE(WinEndPaint(hps));
}

TEST_F(Painting, FillsAndTextsAreRecordedWithTheirParameters) {
  HWND window = create(HWND_DESKTOP, 0);
  HPS hps = WinGetPS(window);
  RECTL box{1, 2, 3, 4};
  ASSERT_TRUE(WinFillRect(hps, &box, SYSCLR_APPWORKSPACE));
  EXPECT_EQ(WinDrawText(hps, -1, "x=[0005] y=[1280]", &box, SYSCLR_WINDOWSTATICTEXT, SYSCLR_DIALOGBACKGROUND,
                        DT_CENTER | DT_VCENTER | DT_ERASERECT),
            17);
  EXPECT_EQ(WinDrawText(hps, 8, "Chordlet and more", &box, 1, 2, 0), 8);
  ASSERT_TRUE(WinReleasePS(hps));
  auto drawing = os2::testing::drawing();
  ASSERT_EQ(drawing.size(), 3u);
  EXPECT_EQ(drawing[0].kind, DrawRecord::Kind::fill);
  EXPECT_EQ(drawing[0].hwnd, window);
  EXPECT_EQ(drawing[0].hps, hps);
  EXPECT_EQ(drawing[0].color, SYSCLR_APPWORKSPACE);
  EXPECT_EQ(drawing[0].rect.xRight, 3);
  EXPECT_EQ(drawing[1].kind, DrawRecord::Kind::text);
  EXPECT_EQ(drawing[1].text, "x=[0005] y=[1280]");
  EXPECT_EQ(drawing[1].color, SYSCLR_WINDOWSTATICTEXT);
  EXPECT_EQ(drawing[1].background, SYSCLR_DIALOGBACKGROUND);
  EXPECT_EQ(drawing[1].flags, static_cast<ULONG>(DT_CENTER | DT_VCENTER | DT_ERASERECT));
  EXPECT_EQ(drawing[2].text, "Chordlet");
  os2::testing::clear_drawing();
  EXPECT_TRUE(os2::testing::drawing().empty());
}

TEST_F(Painting, ShowingAWindowPaintsItAndItsChildren) {
  HWND parent = create(HWND_DESKTOP, 0);
  HWND child = create(parent, WS_VISIBLE, 0, 10, 10);
  Recorder::instance().react([](HWND hwnd, ULONG msg, MPARAM, MPARAM, MRESULT& result) {
    if (msg != WM_PAINT) return false;
    RECTL update;
    HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &update);
    WinFillRect(hps, &update, SYSCLR_DIALOGBACKGROUND);
    WinEndPaint(hps);
    result = nullptr;
    return true;
  });
  EXPECT_TRUE(pump().empty()) << "nothing is painted while the parent is hidden";
  WinShowWindow(parent, TRUE);
  pump();
  auto drawing = os2::testing::drawing();
  ASSERT_EQ(drawing.size(), 2u);
  std::vector<HWND> painted{drawing[0].hwnd, drawing[1].hwnd};
  EXPECT_NE(std::find(painted.begin(), painted.end(), parent), painted.end());
  EXPECT_NE(std::find(painted.begin(), painted.end(), child), painted.end());
  EXPECT_EQ(drawing[0].rect.xLeft, 0);
}

TEST_F(Painting, TheRecordKeepsTheMostRecentDrawing) {
  HWND window = create(HWND_DESKTOP, 0);
  HPS hps = WinGetPS(window);
  RECTL box{0, 0, 1, 1};
  for (size_t i = 0; i < os2::testing::kMaxDrawRecords + 10; ++i) WinFillRect(hps, &box, static_cast<LONG>(i));
  WinReleasePS(hps);
  auto drawing = os2::testing::drawing();
  ASSERT_EQ(drawing.size(), os2::testing::kMaxDrawRecords);
  EXPECT_EQ(drawing.front().color, 10);
}

}  // namespace
}  // namespace pm_test
