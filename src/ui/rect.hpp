/*
 * Does the cell arithmetic that clipping and layout rest on. Right and bottom edges are exclusive,
 * and each operation returns a new value and leaves its operands alone.
 */
#pragma once
// A rectangle of character cells in screen coordinates.

#include <algorithm>

namespace zg::ui {

struct Rect {
  int X = 0, Y = 0, W = 0, H = 0;

  constexpr int Right() const { return X + W; }
  constexpr int Bottom() const { return Y + H; }
  constexpr bool Contains(int x, int y) const { return X <= x && x < X + W && Y <= y && y < Y + H; }
  constexpr bool IsEmpty() const { return W <= 0 || H <= 0; }

  constexpr Rect Intersect(const Rect& o) const {
    int left = std::max(X, o.X), top = std::max(Y, o.Y);
    int right = std::min(Right(), o.Right()), bottom = std::min(Bottom(), o.Bottom());
    if (left < right && top < bottom) return {left, top, right - left, bottom - top};
    // Without overlap the size is zero, never negative.
    return {left, top, 0, 0};
  }
  constexpr Rect Inset(int dx, int dy) const { return {X + dx, Y + dy, W - 2 * dx, H - 2 * dy}; }
  constexpr Rect Move(int dx, int dy) const { return {X + dx, Y + dy, W, H}; }
  // An oversized rectangle gets a negative offset, rounded toward zero: width 13 in 10 gives -3 /
  // 2 = -1.
  constexpr Rect CenteredIn(const Rect& outer) const {
    return {outer.X + (outer.W - W) / 2, outer.Y + (outer.H - H) / 2, W, H};
  }
  // The size is cut first, so the far limit never falls before outer's corner: {70, 20, 20, 10} in
  // {0, 1, 80, 23} moves to (60, 14).
  constexpr Rect ClampInto(const Rect& outer) const {
    int w = std::min(W, outer.W), h = std::min(H, outer.H);
    return {std::max(outer.X, std::min(X, outer.Right() - w)),
            std::max(outer.Y, std::min(Y, outer.Bottom() - h)), w, h};
  }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace zg::ui
