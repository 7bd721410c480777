// The scripted scene (ScriptedScene.h) drawn through the GDI+ renderer, as a
// native window drives it: a full frame (the whole viewport dirty, so the
// back buffers start empty) and a one-button partial repaint (its rectangle
// dirty and clipped to), each presented into an in-memory window. Bitmaps are
// drawn from the renderer's cache after the first frame.

#include "ScriptedScene.h"

#include "QZFramework/Renderer/Font.h"
#include "QZFramework/Renderer/Gdi/GDIRenderer.h"
#include "Support/MemoryWindow.h"

#include <benchmark/benchmark.h>

namespace {

using QZ::Color;
using QZ::RectT;
using QZBench::Scene;
using QZBench::SceneRect;

// Copies the scene rectangle's origin and size field for field into the renderer's integer
// rectangle, with no clamping or conversion.
RectT<std::int32_t> ToRect(const SceneRect& r) { return {r.x, r.y, r.width, r.height}; }

// Holds everything one benchmark draws with, built once so that the measured loop repeats only
// frames and presents.
class RendererScene {
public:
  // mContext is not initialised here; the constructor fills it through InitRenderContextInfo's out
  // parameter once the renderer and window exist.
  RendererScene()
      : mScene(Scene::Make()), mWindow(Scene::kWidth, Scene::kHeight),
        mRenderer(QZ::MakeRCPtr<QZ::LGDIRenderer>()),
        mSheet(QZ::LBitmap::CreateFilledBitmap({Scene::kSheetWidth, Scene::kSheetHeight}, Color{})),
        mFont(QZ::LFont::GetFont(QZ::WideString(u"DejaVu Sans"), Scene::kFontPoints, 0)) {
    for (int y = 0; y < Scene::kSheetHeight; ++y)
      for (int x = 0; x < Scene::kSheetWidth; ++x)
        mSheet->GetGdiplusBitmap()->SetPixel(x, y, Scene::SheetPixel(x, y));
    // The picture and tile are cut from the sheet only after every sheet pixel has been set from
    // Scene::SheetPixel.
    mPicture = mSheet->CreateSubBitmap(Scene::kPicture.x, Scene::kPicture.y, Scene::kPicture.width,
                                       Scene::kPicture.height);
    mTile = mSheet->CreateSubBitmap(Scene::kTile.x, Scene::kTile.y, Scene::kTile.width, Scene::kTile.height);
    // The context's viewport covers the whole in-memory window, and it is kept for every later
    // RenderStart and RenderFinish.
    QZ::RCPtr<QZ::LRenderContextInfo> context;
    (void)mRenderer->InitRenderContextInfo({0, 0, Scene::kWidth, Scene::kHeight},
                                           static_cast<QZ::Platform::WindowTarget*>(&mWindow), false, context);
    mContext = context;
    // Labels become wide strings once here, so DrawText does no conversion per frame; mLabels
    // stays index for index with mScene.labels.
    for (const QZBench::SceneLabel& label : mScene.labels)
      mLabels.emplace_back(label.text.c_str());
  }

  void FullFrame() {
    Start({0, 0, Scene::kWidth, Scene::kHeight});
    Draw(false);
    mRenderer->RenderFinish(mContext);
  }

  // The clip is pushed after RenderStart and popped before RenderFinish, so each frame leaves the
  // renderer's state stack as it found it.
  void Button() {
    const SceneRect& b = mScene.button;
    Start(ToRect(b));
    // Clipped to the button, as a root window paints its invalid region.
    mRenderer->PushClip({0, 0, Scene::kWidth, Scene::kHeight},
                        {static_cast<double>(b.x), static_cast<double>(b.y), static_cast<double>(b.width),
                         static_cast<double>(b.height)},
                        QZ::RCPtr<QZ::LStencil>(), false);
    Draw(true);
    mRenderer->PopState();
    mRenderer->RenderFinish(mContext);
  }

private:
  // Clearing first keeps earlier frames' rectangles out of the region. AddRect takes edges, not a
  // size: a dirty rect at x 10, width 40 gives a right edge of 50.
  void Start(const RectT<std::int32_t>& dirty) {
    mContext->mDirtyRegion.Clear();
    mContext->mDirtyRegion.AddRect({dirty.x, dirty.y, dirty.x + dirty.width, dirty.y + dirty.height});
    mRenderer->RenderStart(mContext);
  }

  void Draw(bool buttonOnly) {
    // In button mode only index 0 of the frames, pictures and labels is drawn, so the scene must
    // keep the button's own entries first.
    const std::size_t frames = buttonOnly ? 1 : mScene.frames.size();
    const std::size_t pictures = buttonOnly ? 1 : mScene.pictures.size();
    // The background fill covers only the dirty area, so a partial repaint costs the button's
    // pixels rather than the viewport's.
    mRenderer->FillRect(buttonOnly ? ToRect(mScene.button)
                                   : RectT<std::int32_t>{0, 0, Scene::kWidth, Scene::kHeight},
                        Color::FromARGB(Scene::kBackground), true);
    for (std::size_t i = 0; i < frames; ++i)
      mRenderer->FrameRect(ToRect(mScene.frames[i]), Color::FromARGB(Scene::kFrameColour), 1.0f);
    for (std::size_t i = 0; i < pictures; ++i)
      mRenderer->DrawBitmap(mPicture, ToRect(mScene.pictures[i]), QZ::kResizeStretch);
    if (!buttonOnly)
      mRenderer->DrawBitmap(mTile, ToRect(mScene.strip), QZ::kResizeTile);
    // The label loop reuses the frame count, so mLabels and mScene.labels need at least as many
    // entries as mScene.frames.
    for (std::size_t i = 0; i < frames; ++i)
      mRenderer->DrawText(mLabels[i], mFont, {mScene.labels[i].x, mScene.labels[i].y},
                          Color::FromARGB(Scene::kTextColour));
  }

  Scene mScene;
  QZ::test::MemoryWindow mWindow;
  QZ::RCPtr<QZ::LGDIRenderer> mRenderer;
  QZ::RCPtr<QZ::LRenderContextInfo> mContext;
  QZ::RCPtr<QZ::LBitmap> mSheet;
  QZ::RCPtr<QZ::LBitmap> mPicture;
  QZ::RCPtr<QZ::LBitmap> mTile;
  QZ::RCPtr<QZ::LFont> mFont;
  std::vector<QZ::WideString> mLabels;
};

void BM_RendererFullFrame(benchmark::State& state) {
  RendererScene scene;
  scene.FullFrame(); // fonts, glyphs and the bitmap cache filled outside the measurement
  for (auto _ : state)
    scene.FullFrame();
}
// Nine repetitions with aggregates only report the spread of the per-frame time rather than each
// run.
BENCHMARK(BM_RendererFullFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_RendererButton(benchmark::State& state) {
  RendererScene scene;
  // A full frame first puts the whole scene, fonts and cached bitmaps in place before the partial
  // repaints are timed.
  scene.FullFrame();
  for (auto _ : state)
    scene.Button();
}
BENCHMARK(BM_RendererButton)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
