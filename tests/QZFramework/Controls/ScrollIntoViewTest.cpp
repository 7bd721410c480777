// A control brought into sight of the scroll views around it (the nearest, then the outer ones; a panel that
// does not scroll stays), and a drop-down whose open part gives way when the ground it was placed on moves: an
// ancestor scrolling or the window taking a new size, for the place it has now (made or moved there later).

#include "QZFramework/Controls/ScrollFixture.h"
#include "QZFramework/Controls/ScrollSkin.h"

#include "QZFramework/Controls/DropDownControl.h"
#include "QZFramework/Controls/ScrollView.h"
#include "QZFramework/Notification/Notification.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace QZ {
namespace {

using test::ScrollPart;

std::string At(int x, int y, int width, int height) {
  return "XPositionAbs=\"" + std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" +
         std::to_string(width) + "\" YSizeAbs=\"" + std::to_string(height) + "\"";
}

const std::string kAutoExtent = "<CreateParamList><CreateParam ID=\"AUTO_CLIENT_EXTENT_X\">true</CreateParam>"
                                "<CreateParam ID=\"AUTO_CLIENT_EXTENT_Y\">true</CreateParam></CreateParamList>";

// A scroll view whose extent follows its children, with its bars.
std::string View(const std::string& name, const std::string& layout, const std::string& children) {
  return "<SubControl Class=\"Test.ScrollView\" Name=\"" + name + "\" " + layout + ">" + kAutoExtent +
         "<Skin Name=\"" + name + "Skin\" LookList=\"Gray\">" + test::ScrollViewBars() + children +
         "</Skin></SubControl>";
}

// A drop-down whose part is its child "part".
std::string DropDown(const std::string& name, const std::string& layout) {
  return ScrollPart("Test.DropDown", name, layout, "Gray",
                    ScrollPart("Test.Plain", "part", At(0, 20, 60, 40), "Green"));
}

// In a 640 by 480 window: "outer", a view of 200 by 100 (184 by 84 inside its bars) at (10, 10), whose content
// reaches to (350, 280); in it "content" at its top left, "far" at its bottom right, a panel that does not scroll
// with a "cell", the view "inner" (84 by 60 inside its bar, content 220 high) holding "deep" at its bottom, and
// the drop-down "drop". Beside the view, the drop-down "topDrop".
std::string Skin() {
  const std::string panel = ScrollPart("Framework.Panel", "panel", At(0, 150, 100, 40), "Gray",
                                       ScrollPart("Test.Plain", "cell", At(10, 10, 20, 20), "Green"));
  const std::string inner =
      View("inner", At(250, 20, 100, 60), ScrollPart("Test.Plain", "deep", At(0, 200, 40, 20), "Green"));
  const std::string outer = View("outer", At(10, 10, 200, 100),
                                 ScrollPart("Test.Plain", "content", At(0, 0, 50, 50), "Green") +
                                     ScrollPart("Test.Plain", "far", At(300, 250, 40, 30), "Green") + panel +
                                     inner + DropDown("drop", At(20, 60, 60, 20)));
  return test::SkinDocument(test::ScrollLooks() + "<Skins><Skin Name=\"S\">" +
                            ScrollPart("Test.Plain", "main", At(0, 0, 640, 480), "Gray",
                                       outer + DropDown("topDrop", At(300, 300, 60, 20))) +
                            "</Skin></Skins>");
}

class PartDropDown : public LDropDownControl {
public:
  PartDropDown(const RCPtr<LControl>& parent, const WideString& name) : LDropDownControl(parent, name) {}

  bool IsDroppedDown() const override {
    const RCPtr<LControl>& part = FindChild(WideString(u"part"));
    return part && part->IsVisible(false);
  }
  QZRESULT ShowDropDown(bool show) override {
    const RCPtr<LControl>& part = FindChild(WideString(u"part"));
    if (!part)
      return E_FAIL;
    static_cast<void>(part->SetVisible(show));
    return S_OK;
  }
};

RCPtr<LControl>& CreateScrollView(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                  const RCPtr<LControlDescriptor>& descriptor) {
  return CreateControlFromDescriptor<LScrollView>(out, parent, descriptor);
}

RCPtr<LControl>& CreateDropDown(RCPtr<LControl>& out, const RCPtr<LControl>& parent,
                                const RCPtr<LControlDescriptor>& descriptor) {
  return CreateControlFromDescriptor<PartDropDown>(out, parent, descriptor);
}

class ScrollIntoViewTest : public test::ScrollFixture {
protected:
  void SetUp() override {
    ScrollFixture::SetUp();
    mFactory->RegisterControlCreateFunction(WideString(u"Test.ScrollView"), &CreateScrollView);
    mFactory->RegisterControlCreateFunction(WideString(u"Test.DropDown"), &CreateDropDown);
    LoadScrollSkin(Skin());
    OpenTopLevel(u"main");
    mOuter = DynamicCast<LScrollView>(Find(mMain, "outer"));
    mInner = DynamicCast<LScrollView>(Find(mOuter, "inner"));
    ASSERT_TRUE(mOuter && mInner);
    ASSERT_EQ(mOuter->GetClientExtentSize(), (SizeT<double>{350, 280}));
    ASSERT_EQ(mOuter->GetLocalBounds().width, 184);
    ASSERT_EQ(mOuter->GetLocalBounds().height, 84);
  }
  void TearDown() override {
    mOuter = mInner = RCPtr<LScrollView>();
    ScrollFixture::TearDown();
  }

  static RCPtr<LControl> Find(const RCPtr<LControl>& parent, const char* name) {
    return parent->FindChild(
        WideString(std::u16string(name, name + std::char_traits<char>::length(name)).c_str()));
  }
  static std::string Offset(const RCPtr<LScrollView>& view) {
    const PointT<double>& offset = view->GetScrollOffset();
    return std::to_string(static_cast<int>(offset.x)) + "," + std::to_string(static_cast<int>(offset.y));
  }

  RCPtr<LScrollView> mOuter;
  RCPtr<LScrollView> mInner;
};

// Each control, from the offset the previous case left, scrolls the views as little as it takes.
TEST_F(ScrollIntoViewTest, EachViewScrollsAsLittleAsBringsTheControlIntoSight) {
  const RCPtr<LControl> panel = Find(mOuter, "panel");
  struct Case {
    const char* name;
    RCPtr<LControl> control;
    const char* outer;
    const char* inner;
  };
  const Case cases[] = {
      {"at the far corner: its bottom right to the view's", Find(mOuter, "far"), "156,196", "0,0"},
      {"at the top left: back to the start", Find(mOuter, "content"), "0,0", "0,0"},
      {"in a panel that does not scroll: the view around it scrolls", Find(panel, "cell"), "0,96", "0,0"},
      {"in sight already: nothing moves", Find(panel, "cell"), "0,96", "0,0"},
      {"in a nested view: both views scroll", Find(mInner, "deep"), "106,60", "0,160"},
      {"the nested view itself: as far right as the outer one goes", RCPtr<LControl>(mInner), "166,20", "0,160"},
      {"above what is in sight", Find(mOuter, "content"), "0,0", "0,160"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.control);
    c.control->ScrollIntoView();
    EXPECT_EQ(Offset(mOuter), c.outer);
    EXPECT_EQ(Offset(mInner), c.inner);
    EXPECT_EQ(panel->GetScrollOffset(), (PointT<double>{0, 0})) << "the panel scrolled";
  }
  // The bars follow the offset the views took.
  EXPECT_DOUBLE_EQ(mInner->GetVerticalBar()->GetNormalizedValue(), 1.0);
  EXPECT_DOUBLE_EQ(mOuter->GetVerticalBar()->GetNormalizedValue(), 0.0);
}

// An open part closes when an ancestor scrolls or the window takes a new size; another view scrolling, or a
// scroll while it is closed, leaves it as it is.
TEST_F(ScrollIntoViewTest, AnOpenPartClosesWhenTheGroundItWasPlacedOnMoves) {
  const RCPtr<LDropDownControl> drop = DynamicCast<LDropDownControl>(Find(mOuter, "drop"));
  const RCPtr<LDropDownControl> topDrop = DynamicCast<LDropDownControl>(Find(mMain, "topDrop"));
  ASSERT_TRUE(drop && topDrop);
  const auto scrollOuter = [this] { mOuter->SetScrollOffset({0, mOuter->GetScrollOffset().y == 0 ? 10.0 : 0.0}); };
  const auto scrollInner = [this] { mInner->SetScrollOffset({0, mInner->GetScrollOffset().y == 0 ? 10.0 : 0.0}); };
  const auto resize = [this] { static_cast<void>(mWindow->Notify(LNotification::Create(kNidWindowSizeChange))); };
  struct Case {
    const char* name;
    RCPtr<LDropDownControl> control;
    std::function<void()> move;
    bool staysOpen;
  };
  const Case cases[] = {
      {"its view scrolls", drop, scrollOuter, false},
      {"a view beside it scrolls", drop, scrollInner, true},
      {"the window takes a new size", drop, resize, false},
      {"outside the view: the view scrolls", topDrop, scrollOuter, true},
      {"outside the view: the window takes a new size", topDrop, resize, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.control->ShowDropDown(true), S_OK);
    ASSERT_TRUE(c.control->IsDroppedDown());
    c.move();
    EXPECT_EQ(c.control->IsDroppedDown(), c.staysOpen);
    static_cast<void>(c.control->ShowDropDown(false));
  }
  // Closed, it stays closed.
  scrollOuter();
  resize();
  EXPECT_FALSE(drop->IsDroppedDown());
  EXPECT_FALSE(topDrop->IsDroppedDown());
}

// A second window with its own copy of the tree, for moves between windows; its drop-downs are closed away.
class SecondWindow {
public:
  explicit SecondWindow(LControlFactory& factory) : mWindow(MakeRCPtr<test::FakeRootWindow>()) {
    mMain = factory.CreateTopLevelControl(WideString(u"main"), RCPtr<IRootWindow>(mWindow));
    mWindow->SetRootControl(mMain);
    mOuter = DynamicCast<LScrollView>(mMain->FindChild(WideString(u"outer")));
    mInner = DynamicCast<LScrollView>(mOuter->FindChild(WideString(u"inner")));
    static_cast<void>(mOuter->FindChild(WideString(u"drop"))->Close());
    static_cast<void>(mMain->FindChild(WideString(u"topDrop"))->Close());
  }
  ~SecondWindow() { mWindow->SetRootControl(RCPtr<LControl>()); }
  SecondWindow(const SecondWindow&) = delete;
  SecondWindow& operator=(const SecondWindow&) = delete;

  RCPtr<test::FakeRootWindow> mWindow;
  RCPtr<LControl> mMain;
  RCPtr<LScrollView> mOuter;
  RCPtr<LScrollView> mInner;
};

std::int32_t Depth(const RCPtr<LControl>& control) {
  std::int32_t depth = 0;
  for (RCPtr<LControl> ancestor = control->GetParent(); ancestor; ancestor = ancestor->GetParent())
    ++depth;
  return depth;
}

// Subscriptions of a drop-down attached at this place: its own press, each ancestor's scroll and the window's
// size; off every window, its own press only.
std::int32_t ExpectedSubscriptions(const RCPtr<LControl>& control) {
  return control->GetRootWindowSlot() ? 1 + Depth(control) + 1 : 1;
}

// A drop-down made or moved into the tree later listens to the ground of its new place, and to none of the
// place it left: another view's scroll or another window's size leaves it open.
TEST_F(ScrollIntoViewTest, APartClosesForTheGroundOfThePlaceItHasNow) {
  const RCPtr<LDropDownControl> drop = DynamicCast<LDropDownControl>(Find(mOuter, "drop"));
  ASSERT_TRUE(drop);
  auto second = std::make_unique<SecondWindow>(*mFactory);
  const RCPtr<LScrollView> otherOuter = second->mOuter;
  const auto scroll = [](const RCPtr<LScrollView>& view) {
    return [view] { view->SetScrollOffset({0, view->GetScrollOffset().y == 0 ? 10.0 : 0.0}); };
  };
  const auto resize = [](const RCPtr<test::FakeRootWindow>& window) {
    return [window] { static_cast<void>(window->Notify(LNotification::Create(kNidWindowSizeChange))); };
  };
  struct Move {
    const char* name;
    RCPtr<LControl> to;
    std::function<void()> leavesOpen;
    std::function<void()> closes;
  };
  const Move moves[] = {
      {"out of the view to the top", mMain, scroll(mOuter), resize(mWindow)},
      {"into the nested view", mInner, resize(second->mWindow), scroll(mInner)},
      {"the nested view's ground includes the view around it", mInner, scroll(otherOuter), scroll(mOuter)},
      {"to the other window", otherOuter, resize(mWindow), resize(second->mWindow)},
      {"in the other window, the first window's view", otherOuter, scroll(mOuter), scroll(otherOuter)},
      {"out of every tree", RCPtr<LControl>(), resize(second->mWindow), nullptr},
      {"back to its view", mOuter, scroll(otherOuter), scroll(mOuter)},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.name);
    ASSERT_GE(drop->SetParent(move.to), S_OK); // 1 when it is there already
    EXPECT_EQ(drop->GetSubscriptionCount(), ExpectedSubscriptions(drop));
    ASSERT_EQ(drop->ShowDropDown(true), S_OK);
    move.leavesOpen();
    EXPECT_TRUE(drop->IsDroppedDown());
    if (move.closes) {
      move.closes();
      EXPECT_FALSE(drop->IsDroppedDown());
    }
    static_cast<void>(drop->ShowDropDown(false));
  }

  // The other window goes after the control left it; nothing of it is left to reach.
  second.reset();
  ASSERT_EQ(drop->ShowDropDown(true), S_OK);
  resize(mWindow)();
  EXPECT_FALSE(drop->IsDroppedDown());

  // One made by the factory in the attached tree listens at once.
  const RCPtr<LDropDownControl> made =
      DynamicCast<LDropDownControl>(mFactory->CreateControl(drop->GetDescriptor(), RCPtr<LControl>(mInner)));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetSubscriptionCount(), ExpectedSubscriptions(made));
  ASSERT_EQ(made->ShowDropDown(true), S_OK);
  resize(mWindow)();
  EXPECT_FALSE(made->IsDroppedDown()) << "the window's new size closed it";
  ASSERT_EQ(made->ShowDropDown(true), S_OK);
  scroll(mInner)();
  EXPECT_FALSE(made->IsDroppedDown()) << "its view's scroll closed it";

  // Attaching an attached tree again registers nothing twice.
  mMain->AttachToRootWindow();
  EXPECT_EQ(made->GetSubscriptionCount(), ExpectedSubscriptions(made));
  EXPECT_EQ(drop->GetSubscriptionCount(), ExpectedSubscriptions(drop));
}

// Random moves of two drop-downs between the views of two windows (and out of both): after each move, each
// one's subscriptions are those of its place, and an open part closes exactly for its own ancestors' scrolls
// and its own window's size.
TEST_F(ScrollIntoViewTest, RandomMovesKeepEachPartListeningToItsOwnGround) {
  SecondWindow second(*mFactory);
  const RCPtr<LDropDownControl> drops[] = {DynamicCast<LDropDownControl>(Find(mOuter, "drop")),
                                           DynamicCast<LDropDownControl>(Find(mMain, "topDrop"))};
  ASSERT_TRUE(drops[0] && drops[1]);
  const RCPtr<LControl> places[] = {
      RCPtr<LControl>(),     mMain,        RCPtr<LControl>(mOuter),        RCPtr<LControl>(mInner),
      Find(mOuter, "panel"), second.mMain, RCPtr<LControl>(second.mOuter), RCPtr<LControl>(second.mInner)};
  const RCPtr<LScrollView> views[] = {mOuter, mInner, second.mOuter, second.mInner};
  const RCPtr<test::FakeRootWindow> windows[] = {mWindow, second.mWindow};
  std::mt19937 random(20240611);
  for (int step = 0; step < 300; ++step) {
    const RCPtr<LDropDownControl>& drop = drops[random() % 2];
    const RCPtr<LControl>& place = places[random() % std::size(places)];
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_GE(drop->SetParent(place), S_OK);
    for (const RCPtr<LDropDownControl>& checked : drops) {
      ASSERT_EQ(checked->GetSubscriptionCount(), ExpectedSubscriptions(checked));
      for (const RCPtr<LScrollView>& view : views) {
        ASSERT_EQ(checked->ShowDropDown(true), S_OK);
        view->SetScrollOffset({0, view->GetScrollOffset().y == 0 ? 10.0 : 0.0});
        ASSERT_EQ(checked->IsDroppedDown(), !view->IsSelfOrAncestorOf(checked.GetRaw()));
      }
      for (const RCPtr<test::FakeRootWindow>& window : windows) {
        ASSERT_EQ(checked->ShowDropDown(true), S_OK);
        static_cast<void>(window->Notify(LNotification::Create(kNidWindowSizeChange)));
        ASSERT_EQ(checked->IsDroppedDown(), checked->GetRootWindowSlot().GetRaw() != window.GetRaw());
      }
      static_cast<void>(checked->ShowDropDown(false));
    }
  }
  // Both go back where the skin had them, so each tree is freed whole.
  ASSERT_GE(drops[0]->SetParent(RCPtr<LControl>(mOuter)), S_OK);
  ASSERT_GE(drops[1]->SetParent(mMain), S_OK);
}

} // namespace
} // namespace QZ
