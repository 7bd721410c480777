// The text box, the numeric up-down and the slider in a real window under the
// offscreen driver: the label look of an empty box, typed text, the caret and
// the selection look as drawn; the up-down's Up key and the slider's thumb
// dragged by the simulated pointer.

#include "QZFramework/Application/SkinWindowFixture.h"

#include "QZFramework/Controls/NumericUpDown.h"
#include "QZFramework/Controls/Slider.h"
#include "QZFramework/Controls/TextBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace QZ {
namespace {

// The same 32-bit values as the Color attributes of the colorizers in Looks(), so a pixel read
// back from the window compares directly with them.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kGray = 0xFF808080;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kBlack = 0xFF000000;

// The virtual-key code the simulator takes for Shift. It is held down around the Home key in the
// selection step.
constexpr std::uint32_t kShiftKey = 0x10;

// The UTF-8 text as a UTF-16 little-endian document with a byte-order mark.
std::string Utf16Document(const std::string& utf8) {
  // Each UTF-16 code unit is written low byte first after the FF FE mark. For example, 'A'
  // (0x0041) becomes the bytes 41 00. The loop stops at the first zero unit, so the text cannot
  // carry a null.
  const WideString wide(utf8.c_str());
  std::string bytes("\xFF\xFE");
  for (const char16_t* p = wide.GetChars(); *p; ++p) {
    bytes.push_back(static_cast<char>(*p & 0xFF));
    bytes.push_back(static_cast<char>(*p >> 8));
  }
  return bytes;
}

// Only a view of the string's bytes. It is valid only while the string lives; in SetUp the
// temporary lasts to the end of the whole call.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Narrow(const WideString& text) { return text.ToNarrow().GetChars(); }

// For example, At(10, 10, 200, 24) gives XPositionAbs="10" YPositionAbs="10" XSizeAbs="200"
// YSizeAbs="24".
std::string At(int x, int y, int width, int height) {
  return "XPositionAbs=\"" + std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" +
         std::to_string(width) + "\" YSizeAbs=\"" + std::to_string(height) + "\"";
}

// The skin inside is named after the control with "Skin" appended, and the children are nested in
// that skin element.
std::string Part(const std::string& cls, const std::string& name, const std::string& layout,
                 const std::string& lookList, const std::string& children = "") {
  return "<SubControl Class=\"" + cls + "\" Name=\"" + name + "\" " + layout + "><Skin Name=\"" + name +
         "Skin\" LookList=\"" + lookList + "\">" + children + "</Skin></SubControl>";
}

// Solid looks; "WhiteText", "GrayText" and "BlueText" also carry black text inset by 4 pixels.
// The text box's list: white states, gray when disabled and for the label, blue for the selection.
std::string Looks() {
  // Each entry is a name and the colorizer's colour as eight hex digits, in the same order as the
  // k constants.
  std::string text = "<Colorizers>";
  const char* colours[][2] = {{"White", "FFFFFFFF"},
                              {"Gray", "FF808080"},
                              {"Blue", "FF0000FF"},
                              {"Black", "FF000000"},
                              {"Green", "FF00FF00"}};
  // Gives one solid colorizer per colour, named after it.
  for (const auto& [name, colour] : colours)
    text += std::string("<Colorizer Name=\"") + name + "\" ColorType=\"SolidFill\" Color=\"" + colour + "\"/>";
  text += "</Colorizers><Parts>";
  // Gives one 10 by 10 stretching part per colour, such as "WhiteFill", which the looks fill their
  // client area with.
  for (const auto& [name, colour] : colours)
    text += std::string("<Part Name=\"") + name + "Fill\" ColorizerName=\"" + name +
            "\" Width=\"10\" Height=\"10\" ResizeType=\"Stretch\"/>";
  text += "</Parts><Looks>";
  // Each colour gets two looks: "<name>Look" is the plain fill, and "<name>Text" is the same fill
  // with text drawn in the BlackFill part.
  for (const auto& [name, colour] : colours) {
    const std::string fill = std::string("<ClientPart Name=\"") + name +
                             "Fill\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" OffsetBottom=\"0\"/>";
    text += std::string("<Look Name=\"") + name + "Look\">" + fill + "</Look>";
    text += std::string("<Look Name=\"") + name + "Text\">" + fill +
            "<TextProperties TextLeftRel=\"0\" TextLeftAbs=\"4\" TextRightRel=\"1\" TextRightAbs=\"-4\" "
            "TextHAlign=\"0\" TextTopRel=\"0\" TextTopAbs=\"2\" TextBottomRel=\"1\" TextBottomAbs=\"-2\" "
            "TextVAlign=\"0\" TextForegroundPart=\"BlackFill\"/></Look>";
  }
  // "Track" has three entries, the last gray. "Button" gives all 14 states the green look, which
  // makes a thumb easy to find by its pixels.
  text += "</Looks><LookLists>"
          "<LookList Name=\"Gray\" NumLooks=\"1\"><Look Name=\"GrayLook\" Index=\"0\"/></LookList>"
          "<LookList Name=\"Track\" NumLooks=\"3\"><Look Name=\"WhiteLook\" Index=\"0\"/>"
          "<Look Name=\"WhiteLook\" Index=\"1\"/><Look Name=\"GrayLook\" Index=\"2\"/></LookList>"
          "<LookList Name=\"Button\" NumLooks=\"14\">";
  for (int i = 0; i < 14; ++i)
    text += "<Look Name=\"GreenLook\" Index=\"" + std::to_string(i) + "\"/>";
  text += "</LookList><LookList Name=\"TextBox\" NumLooks=\"14\">";
  for (int i = 0; i < 14; ++i) {
    // Indices 6 and 9 map to GrayText, 10 and 11 to BlueText, and every other index to WhiteText.
    const char* look = i == 6 || i == 9 ? "GrayText" : (i == 10 || i == 11 ? "BlueText" : "WhiteText");
    text += std::string("<Look Name=\"") + look + "\" Index=\"" + std::to_string(i) + "\"/>";
  }
  return text + "</LookList></LookLists>";
}

// At (10, 10) a 200 by 24 text box; at (10, 50) an up-down; at (10, 100) a slider with its track from x 0 to 180.
std::string WindowSkin() {
  // These font attributes are given to each text box.
  const std::string font = "FontName=\"DejaVu Sans\" FontSize=\"10\" FontStyle=\"0\"";
  const std::string box = Part("Framework.TextBox", "box", At(10, 10, 200, 24) + " " + font, "TextBox");
  // The up-down's own text box, "textBox", is 80 wide. The two 20 by 12 buttons sit at x 80 and
  // are stacked, so together they fill the 100 by 24 control.
  const std::string upDown = Part("Framework.NumericUpDown", "updown", At(10, 50, 100, 24), "Gray",
                                  Part("Framework.TextBox", "textBox", At(0, 0, 80, 24) + " " + font, "TextBox") +
                                      Part("Framework.Button", "buttonUp", At(80, 0, 20, 12), "Button") +
                                      Part("Framework.Button", "buttonDown", At(80, 12, 20, 12), "Button"));
  // The thumbs are 20 wide. thumbEnd at x 180 leaves the track 180 pixels of travel for the start
  // thumb.
  const std::string slider = Part("Framework.Slider", "slider", At(10, 100, 220, 30), "Track",
                                  Part("Framework.Button", "thumbStart", At(0, 5, 20, 20), "Button") +
                                      Part("Framework.Button", "thumbEnd", At(180, 5, 20, 20), "Button"));
  // The single skin "S" holds the top-level "main" at 260 by 150, the size SetUp gives the window.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Veskor_Skin_Definitions><Application Name=\"App\">" +
         Looks() + "<Skins><Skin Name=\"S\">" +
         Part("Test.Plain", "main", At(0, 0, 260, 150), "Gray", box + upDown + slider) +
         "</Skin></Skins></Application></Veskor_Skin_Definitions>";
}

// Each test opens one window with a text box, an up-down and a slider inside "main", and keeps the
// text box ready in mBox.
class ValueControlsWindowTest : public test::SkinWindowFixture {
protected:
  // "Test.Plain" is registered before the skin is opened, so "main" can be created as a plain
  // LControl.
  void SetUp() override {
    SkinWindowFixture::SetUp();
    mFactory->RegisterControlCreateFunction(WideString(u"Test.Plain"), &CreateControlFromDescriptor<LControl>);
    // The string table is loaded before the window opens; the first test expects the box's label
    // to come from its LABEL string. The second byte span passed is empty.
    mFactory->LoadStringTablesFromText(
        Bytes(Utf16Document(
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r><StringTable ID=\"Test.Plain|box\">"
            "<String ID=\"LABEL\"><Locale LCID=\"0x0009\">Enter a name here</Locale></String></StringTable></r>")),
        Bytes(std::string()), 0x0409);
    OpenSkinWindow(WindowSkin(), 260, 150);
    // A fatal failure here makes gtest skip the test body, so the tests can use mBox without
    // checking it.
    mBox = DynamicCast<LTextBox>(mMain->FindChild(WideString(u"box")));
    ASSERT_TRUE(mBox);
  }
  // The window becomes the active one; its first control takes the focus.
  void Activate() {
    // Without the window gaining focus, the click and keys in the tests would not reach a focused
    // control.
    ASSERT_TRUE(mSimulator.Change(mId, test::SimulatedWindowChange::kFocusGained));
    Pump();
  }
  void TearDown() override {
    // The box is dropped before the base teardown runs, so the fixture holds no control of the
    // window past that point.
    mBox = RCPtr<LTextBox>();
    SkinWindowFixture::TearDown();
  }
  // A point of the box's caret line, in the window.
  PointT<std::int32_t> CaretPoint() const {
    // The caret rectangle is in the box's own text space. The box's origin (10, 10) is added, the
    // horizontal scroll is taken off, and the vertical middle is used. For example, a caret at x
    // 60, y 3 and 14 high with no scroll gives the point (70, 20).
    const RectT<float>& caret = mBox->GetCaretRect();
    return PointT<double>{10 + caret.x - mBox->GetScrollOffset().x, 10 + caret.y + caret.height / 2}.RoundToLong();
  }

  RCPtr<LTextBox> mBox;
};

TEST_F(ValueControlsWindowTest, TheLabelGivesWayToTypedTextWithItsCaretAndSelection) {
  EXPECT_EQ(Narrow(mBox->GetLabel()), "Enter a name here");
  EXPECT_EQ(mBox->GetLength(), 0);
  // x 15 lies within the 4-pixel inset text area near the box's left edge, where the label is
  // drawn.
  EXPECT_EQ(PaintAndRead(15, 12), kGray) << "the label's look over the label";
  EXPECT_EQ(PaintAndRead(200, 30), kWhite) << "the rest of the empty box";

  // This sets the application clock to a known time before focus and typing, so the caret's blink
  // phase can be moved on later by IdleAt.
  mApp->mMilliseconds = 1000;
  Activate();
  // The point (100, 20) is inside the box, which spans x 10 to 210 and y 10 to 34 in the window.
  ASSERT_TRUE(mSimulator.MovePointer(mId, {100, 20}));
  ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, {100, 20}));
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, {100, 20}));
  Pump();
  ASSERT_TRUE(mBox->HasFocus());
  ASSERT_TRUE(mSimulator.Text(mId, "Hi there"));
  Pump();
  EXPECT_EQ(Narrow(mBox->GetText()), "Hi there");
  // After typing, the caret sits after the eighth and last character.
  EXPECT_EQ(mBox->GetCaret(), 8);
  EXPECT_EQ(PaintAndRead(15, 12), kWhite) << "no label once there is text";

  // The caret: black on the white look, gone in the hidden phase.
  const PointT<std::int32_t> caret = CaretPoint();
  // Being past x 40 shows the typed text moved the caret away from the start of the box.
  EXPECT_GT(caret.x, 40);
  EXPECT_EQ(PaintAndRead(caret.x, caret.y), kBlack);
  // This moves the clock 500 ms past the time set above, and the caret is then expected to be in
  // its hidden phase.
  IdleAt(1500);
  EXPECT_FALSE(mBox->IsCaretVisible());
  EXPECT_EQ(PaintAndRead(caret.x, caret.y), kWhite);

  // Shift+Home selects the text: the selection look behind it, the white look after it.
  ASSERT_TRUE(mSimulator.Key(mId, kShiftKey, true));
  // The Home key is pressed and released while Shift is still down. The selection then runs from
  // the caret back to the start, 8 characters.
  ASSERT_TRUE(mSimulator.Key(mId, 0x24, true));
  ASSERT_TRUE(mSimulator.Key(mId, 0x24, false));
  ASSERT_TRUE(mSimulator.Key(mId, kShiftKey, false));
  Pump();
  EXPECT_EQ(mBox->GetSelectionLength(), 8);
  EXPECT_EQ(PaintAndRead(15, 12), kBlue);
  // caret.x + 20 is past the end of the text, so it lies outside the selection.
  EXPECT_EQ(PaintAndRead(caret.x + 20, 12), kWhite);
}

TEST_F(ValueControlsWindowTest, UpStepsTheUpDownAndTheThumbFollowsThePointer) {
  const RCPtr<LNumericUpDown> upDown = DynamicCast<LNumericUpDown>(mMain->FindChild(WideString(u"updown")));
  const RCPtr<LSlider> slider = DynamicCast<LSlider>(mMain->FindChild(WideString(u"slider")));
  ASSERT_TRUE(upDown && slider && slider->GetThumb());
  // With a linear range of 0 to 127, SetValue below takes a normalised value, so 10 is mapped
  // through ValueToNormalized first.
  ASSERT_EQ(upDown->SetValueRange(0, 127, LControl::kValueMappingLinear), S_OK);
  upDown->SetValue(upDown->ValueToNormalized(10));
  Activate();

  mApp->mMilliseconds = 1000;
  // The focus is put on the inner text box so the Up key goes to it.
  ASSERT_EQ(upDown->GetTextBox()->SetFocus(true), S_OK);
  ASSERT_TRUE(mSimulator.Key(mId, 0x26, true));
  ASSERT_TRUE(mSimulator.Key(mId, 0x26, false));
  Pump();
  IdleAt(1200);
  // One Up step moves the value from 10 to 11, and the text box shows it.
  EXPECT_NEAR(upDown->GetValue(), 11, 1e-9);
  EXPECT_EQ(Narrow(upDown->GetTextBox()->GetText()), "11");

  // The thumb at (10, 105) in the window; dragged by 90 pixels it is half way.
  EXPECT_EQ(PaintAndRead(20, 115), 0xFF00FF00) << "the thumb";
  ASSERT_TRUE(mSimulator.MovePointer(mId, {20, 115}));
  ASSERT_TRUE(mSimulator.PressButton(mId, Platform::kMouseLeft, {20, 115}));
  ASSERT_TRUE(mSimulator.MovePointer(mId, {60, 118}));
  // Only the horizontal travel counts: 110 - 20 = 90. The last point is below the slider, yet the
  // drag still holds the thumb.
  ASSERT_TRUE(mSimulator.MovePointer(mId, {110, 140}));
  Pump();
  // 90 of the 180-pixel track gives a normalised value of 0.5.
  EXPECT_EQ(slider->GetThumb()->GetBounds().x, 90.0);
  EXPECT_DOUBLE_EQ(slider->GetNormalizedValue(), 0.5);
  ASSERT_TRUE(mSimulator.ReleaseButton(mId, Platform::kMouseLeft, {110, 140}));
  Pump();
  // The moved thumb spans window x 100 to 120, so x 110 is its middle. Its old place now shows the
  // track's white look.
  EXPECT_EQ(PaintAndRead(110, 115), 0xFF00FF00) << "the thumb drawn at its new place";
  EXPECT_EQ(PaintAndRead(20, 115), kWhite);
}

} // namespace
} // namespace QZ
