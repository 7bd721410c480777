#pragma once
// A window held in memory, for tests and benchmarks that draw through a canvas without a window system: its
// pixels are opaque and start as the given colour; it keeps a log of every rectangle shown. One thread at a
// time, like any window target.

#include "Platform/Graphics2D/Image.h"
#include "Platform/Graphics2D/WindowTarget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace QZ::test {

class MemoryWindow final : public Platform::WindowTarget {
public:
  // A size below 1 becomes 1.
  MemoryWindow(std::int32_t width, std::int32_t height, std::uint32_t argb = 0xFF000000)
      : mWidth(std::max(width, 1)), mHeight(std::max(height, 1)),
        mPixels(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), argb) {}

  std::int32_t GetWidth() const { return mWidth; }
  std::int32_t GetHeight() const { return mHeight; }
  // The pixel as 0xFFRRGGBB; 0 outside the window.
  std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
      return 0;
    return 0xFF000000 |
           mPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(mWidth) + static_cast<std::size_t>(x)];
  }
  // A copy of the pixels (opaque), for saving as PNG; null when memory runs out.
  std::unique_ptr<Platform::Image> ToImage() const {
    std::unique_ptr<Platform::Image> image = Platform::Image::Create(mWidth, mHeight);
    Platform::ImageLockData data;
    if (!image || image->LockBits(0, 0, mWidth, mHeight, Platform::kImageLockWrite,
                                  Platform::kPixelFormat32bppARGB, data) != Platform::ImageStatus::Ok)
      return nullptr;
    for (std::int32_t y = 0; y < mHeight; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(data.scan0) +
                                                   static_cast<std::ptrdiff_t>(y) * data.stride);
      for (std::int32_t x = 0; x < mWidth; ++x)
        row[x] = GetPixel(x, y);
    }
    image->UnlockBits(data);
    return image;
  }

  // Every rectangle shown so far, in order; ClearShown starts a new log.
  const std::vector<Platform::RectI>& GetShown() const { return mShown; }
  void ClearShown() { mShown.clear(); }

  bool BeginDraw(Platform::WindowPixels& pixels) override {
    pixels = {mPixels.data(), mWidth, mHeight, mWidth * 4};
    return true;
  }
  void Show(std::span<const Platform::RectI> rects) override {
    mShown.insert(mShown.end(), rects.begin(), rects.end());
  }
  void EndDraw() override {}

private:
  std::int32_t mWidth;
  std::int32_t mHeight;
  std::vector<std::uint32_t> mPixels;
  std::vector<Platform::RectI> mShown;
};

} // namespace QZ::test
