// Checked list boxes from the skin in a real window under the offscreen
// driver: a click on a row's check box checks the row, selects it and tells
// the listeners, and the box paints off, on and on under the pointer; scrolling
// rebinds the boxes without a check notification; a list whose look 3 holds
// three pictures shows them on its rows in turn.

#include "QZFramework/Application/SkinWindowFixture.h"

#include "QZFramework/Controls/CheckedListBox.h"
#include "QZFramework/Controls/CheckedListSkin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace QZ {
namespace {

// The window is 460 by 140 so both lists fit side by side: "checked" spans x 10 to 210, "icons"
// spans x 240 to 440, and both span y 10 to 110.
constexpr std::int32_t kWidth = 460;
constexpr std::int32_t kHeight = 140;
// Used both for the skin's row template and for the click arithmetic in Box. Row k's box centre
// lies at y = 10 + 18k + 9, so row 2 is at y 55 and row 4 at y 91.
constexpr int kRowHeight = 18;

// "checked" at (10, 10) and "icons" at (240, 10), each 200 by 100.
std::string CheckedWindowSkin() {
  const std::string checked =
      test::ScrollPart("Framework.CheckedListBox", "checked",
                       "XPositionAbs=\"10\" YPositionAbs=\"10\" XSizeAbs=\"200\" YSizeAbs=\"100\"", "Gray",
                       test::ScrollViewBars() + test::CheckedRow("Framework.CheckedListBoxItem", kRowHeight));
  const std::string icons =
      test::ScrollPart("Framework.ListBoxWithIcons", "icons",
                       "XPositionAbs=\"240\" YPositionAbs=\"10\" XSizeAbs=\"200\" YSizeAbs=\"100\"", "IconList",
                       test::ScrollViewBars() + test::CheckedRow("Framework.CheckedListBoxItem", kRowHeight));
  return test::CheckedSkinDocument(kWidth, kHeight, checked + icons);
}

// Logs the row index and the value carried by each check notification, in arrival order. A payload
// that is not an LIndexedDataWithValueParam is logged as -100 and -1.0, so the tests' vector
// comparisons fail where a real row would be expected.
class CheckLog : public LNotificationClient {
public:
  std::int32_t Receive(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification) override {
    const RCPtr<LIndexedDataWithValueParam> param =
        DynamicCast<LIndexedDataWithValueParam>(notification->GetPayload());
    mRows.push_back(param ? param->mIndex : -100);
    mValues.push_back(param ? param->mValue : -1.0);
    return 0;
  }
  std::vector<std::int32_t> mRows;
  std::vector<double> mValues;
};

class CheckedListBoxWindowTest : public test::SkinWindowFixture {
protected:
  // Test.Plain is registered and the resource folder is set before OpenSkinWindow, since the skin
  // is read and its controls are built there.
  void SetUp() override {
    SkinWindowFixture::SetUp();
    mFactory->RegisterControlCreateFunction(WideString(u"Test.Plain"), &CreateControlFromDescriptor<LControl>);
    mFactory->SetResourceFolder(WideString((std::string(QZ_TESTS_DIR) + "/fixtures/Graphics/").c_str()));
    OpenSkinWindow(CheckedWindowSkin(), kWidth, kHeight);
    mList = DynamicCast<LCheckedListBox>(mMain->FindChild(WideString(u"checked")));
    mIcons = DynamicCast<LCheckedListBox>(mMain->FindChild(WideString(u"icons")));
    ASSERT_TRUE(mList);
    ASSERT_TRUE(mIcons);
    // Twenty rows are more than the 100-pixel lists show, so the wheel has room to scroll. Both
    // lists insert the same item objects.
    for (int i = 0; i < 20; ++i) {
      const RCPtr<LTaggableObject> item = LListBox::MakeTextItem(WideString(("row " + std::to_string(i)).c_str()));
      mList->InsertItem(i, item);
      mIcons->InsertItem(i, item);
    }
    // Only "checked" is listened to, so the icons test checks its result through GetCheckedCount
    // and not through the log.
    mList->RegisterClient(mChecks, u"NID_ITEM_CHECK_CHANGE");
    ASSERT_TRUE(mSimulator.Change(mId, test::SimulatedWindowChange::kFocusGained));
    Pump();
  }
  // The log is unregistered and the list pointers are released before the base class closes the
  // window.
  void TearDown() override {
    mList->UnregisterClientFromAll(mChecks);
    mList = RCPtr<LCheckedListBox>();
    mIcons = RCPtr<LCheckedListBox>();
    SkinWindowFixture::TearDown();
  }
  // The middle of row control k's check box, in window coordinates.
  static Platform::WindowPoint Box(int k) { return {10 + test::kCheckBoxWidth / 2, 10 + kRowHeight * k + 9}; }
  // Press and release at one point, then Pump, so the whole click is handled before the caller
  // asserts.
  void Click(const Platform::WindowPoint& at) {
    ASSERT_TRUE(mSimulator.MovePointer(mId, at));
    ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, at));
    ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, at));
    Pump();
  }
  // Returns a null bitmap when the look slot is empty or has no image part. A comparison with a
  // real icon then fails instead of dereferencing null.
  RCPtr<LBitmap> ImageOf(const RCPtr<LButton>& box, std::int32_t look) const {
    const RCPtr<LLook>& slot = box->GetLook(look);
    return slot && slot->GetImagePart() ? slot->GetImagePart()->GetImage() : RCPtr<LBitmap>();
  }

  RCPtr<LCheckedListBox> mList;
  RCPtr<LCheckedListBox> mIcons;
  RCPtr<CheckLog> mChecks = MakeRCPtr<CheckLog>();
};

// Box(2) is (10 + kCheckBoxWidth/2, 55), and the first click there checks and selects row 2. The
// point (150, 120) used later lies below the list's bottom at y 110, so it takes the pointer off
// the box.
TEST_F(CheckedListBoxWindowTest, AClickOnACheckBoxChecksSelectsAndTellsTheListeners) {
  EXPECT_EQ(PaintAndRead(Box(2).x, Box(2).y), test::kScrollWhite) << "look 0: off";
  Click(Box(2));
  EXPECT_TRUE(mList->IsRowChecked(2));
  EXPECT_EQ(mList->GetCheckedCount(), 1);
  EXPECT_TRUE(mList->IsRowSelected(2));
  EXPECT_EQ(mChecks->mRows, std::vector<std::int32_t>{2});
  EXPECT_EQ(mChecks->mValues, std::vector<double>{1.0});
  EXPECT_EQ(PaintAndRead(Box(2).x, Box(2).y), test::kScrollRed) << "look 8: on, under the pointer";
  ASSERT_TRUE(mSimulator.MovePointer(mId, {150, 120}));
  EXPECT_EQ(PaintAndRead(Box(2).x, Box(2).y), test::kScrollBlue) << "look 7: on";

  // With row 2 still checked, a click on row 4 makes two checked rows, but the selection moves to
  // row 4 alone.
  Click(Box(4));
  EXPECT_EQ(mList->GetCheckedCount(), 2);
  EXPECT_TRUE(mList->IsRowSelected(4));
  EXPECT_FALSE(mList->IsRowSelected(2)) << "one row at a time without multiple selection";
  // A second click on row 2 unchecks it, and its notification carries the value 0.0.
  Click(Box(2));
  EXPECT_FALSE(mList->IsRowChecked(2));
  EXPECT_EQ(mList->GetCheckedCount(), 1);
  EXPECT_EQ(mChecks->mRows, (std::vector<std::int32_t>{2, 4, 2}));
  EXPECT_EQ(mChecks->mValues, (std::vector<double>{1.0, 1.0, 0.0}));
  ASSERT_TRUE(mSimulator.MovePointer(mId, {150, 120}));
  EXPECT_EQ(PaintAndRead(Box(2).x, Box(2).y), test::kScrollWhite);

  // RemoveItem returns the 19 rows left. It removes the only checked row, so the count drops to 0
  // with no notification.
  EXPECT_EQ(mList->RemoveItem(4), 19);
  EXPECT_EQ(mList->GetCheckedCount(), 0);
  EXPECT_EQ(mChecks->mRows.size(), 3u) << "removing sends no check notification";
}

TEST_F(CheckedListBoxWindowTest, ScrollingRebindsTheBoxesWithoutACheckNotification) {
  // SetRowChecked sets rows directly, and the empty log asserted after the loop shows it sends no
  // check notification.
  mList->SetRowChecked(1, true);
  mList->SetRowChecked(3, true);
  // The box of row control 0 starts on row 0, which is unchecked. Each -120 wheel step moves the
  // first row down by one, so this same box then shows rows 1, 2 and 3, with values 1, 0 and 1.
  const RCPtr<LButton> firstBox = LCheckedListBox::GetCheckBox(RCPtr<LControl>(mList->GetItemControlAt(0)));
  ASSERT_TRUE(firstBox);
  EXPECT_EQ(firstBox->GetNormalizedValue(), 0.0);
  for (const int firstRow : {1, 2, 3}) {
    SCOPED_TRACE(firstRow);
    ASSERT_TRUE(mSimulator.Wheel(mId, Platform::WheelAxis::kVertical, -120, Box(1)));
    Pump();
    ASSERT_EQ(mList->GetFirstRow(), firstRow);
    EXPECT_EQ(firstBox->GetNormalizedValue(), mList->IsRowChecked(firstRow) ? 1.0 : 0.0)
        << "the box shows its new row";
  }
  EXPECT_TRUE(mChecks->mRows.empty());
  EXPECT_EQ(mList->GetCheckedCount(), 2);

  // Row controls past the last row hide their boxes.
  mList->SetItemCount(2);
  // The last row control is taken as one past the two remaining rows.
  const RCPtr<LCheckedListBoxItem> past = mList->GetCheckedItemControlAt(mList->GetItemControlCount() - 1);
  ASSERT_TRUE(past);
  EXPECT_FALSE(past->GetCheckBox()->IsVisible(false));
  // Rows 1 and 3 were checked, and only row 1 survives SetItemCount(2).
  EXPECT_EQ(mList->GetCheckedCount(), 1) << "recounted";
  EXPECT_TRUE(mChecks->mRows.empty());
}

// The cases show row r taking picture r mod 3. For example, row 3 takes picture 0 and row 4 takes
// picture 1.
TEST_F(CheckedListBoxWindowTest, RowsShowTheListsPicturesInTurn) {
  ASSERT_EQ(mIcons->GetIconCount(), 3u);
  EXPECT_EQ(mList->GetIconCount(), 0u) << "a list without look 3 has none";
  const RCPtr<LBitmap> icons[3] = {mIcons->GetRowIcon(0), mIcons->GetRowIcon(1), mIcons->GetRowIcon(2)};
  for (const RCPtr<LBitmap>& icon : icons)
    ASSERT_TRUE(icon);
  EXPECT_NE(icons[0], icons[1]);
  EXPECT_NE(icons[1], icons[2]);
  const struct { std::int32_t row, icon; } cases[] = {{0, 0}, {2, 2}, {3, 0}, {4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(mIcons->GetRowIcon(c.row), icons[c.icon]);
    // Maps a row to the row control showing it. A negative result would mean the row is not on
    // screen; rows 0 to 4 fit in the 100-pixel list.
    const std::int32_t k = mIcons->GetItemControlIndex(c.row);
    ASSERT_GE(k, 0);
    const RCPtr<LButton> box = mIcons->GetCheckedItemControlAt(k)->GetCheckBox();
    // Looks 0, 7 and 13 all carry the row's picture.
    for (const std::int32_t look : {0, 7, 13})
      EXPECT_EQ(ImageOf(box, look), icons[c.icon]) << "look " << look;
  }
  EXPECT_FALSE(mIcons->GetRowIcon(20));

  // The boxes let presses through to their rows: a press selects row 4 and checks nothing.
  const Platform::WindowPoint onBox{240 + test::kCheckBoxWidth / 2, 10 + kRowHeight * 4 + 9};
  ASSERT_TRUE(mSimulator.MovePointer(mId, onBox));
  ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, onBox));
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, onBox));
  Pump();
  EXPECT_TRUE(mIcons->IsRowSelected(4));
  EXPECT_EQ(mIcons->GetCheckedCount(), 0);
}

} // namespace
} // namespace QZ
