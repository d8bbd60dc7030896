// The viewport: setting it by corners or by centre and size, clipping to the screen, the
// rejected requests, the turtle sent home, folding points into it, and user coordinates.

#include <random>

#include "graphics/heading.h"
#include "tests/fixture.h"
#include "tests/pixels.h"

namespace umo::testing {
namespace {

// A viewport in screen columns and rows (row 0 at the top).
struct ScreenRect {
  int left, right, top, bottom;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
  friend std::ostream& operator<<(std::ostream& o, const ScreenRect& r) {
    return o << "columns " << r.left << "-" << r.right << ", rows " << r.top << "-" << r.bottom;
  }
};

ScreenRect ViewportOf(const GraphState& s) {
  return {s.viewLeft, s.viewRight, 199 - s.viewTop, 199 - s.viewBottom};
}

enum class Request { Corners, Centre };
struct ViewportCase {
  Request request;
  std::int16_t a, b, c, d;
  bool accepted;
  ScreenRect result;  // when accepted
};

void Ask(Unit& unit, const ViewportCase& c) {
  if (c.request == Request::Corners)
    SetViewport(unit, c.a, c.b, c.c, c.d);
  else
    CenterViewport(unit, c.a, c.b, c.c, c.d);
}

// Each request starts from the viewport of columns 20-200, rows 30-150, with the turtle away
// from home and turned, and the pen and wrap set, so that a rejected request shows that it
// left the viewport alone and still sent the turtle to the old viewport's home.
void CheckRequests(TestMachine& m, const std::vector<ViewportCase>& cases) {
  const ScreenRect old{20, 200, 30, 150};
  for (const ViewportCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.request == Request::Corners ? "SetViewport(" : "CenterViewport(") << c.a
                 << ", " << c.b << ", " << c.c << ", " << c.d << ")");
    SetViewport(m.unit, 20, 30, 200, 150);
    ASSERT_EQ(ViewportOf(m.state), old);
    SetTurtleAt(m.state, 3, 7);
    ApplyHeading(m.state, 200);
    m.state.modeFlags = penLifted | wrapEnabled;
    const platform::ScreenImage before = Patterned();
    m.screen = before;

    Ask(m.unit, c);

    const ScreenRect expected = c.accepted ? c.result : old;
    EXPECT_EQ(ViewportOf(m.state), expected);
    const int homeX = (expected.left + expected.right) / 2;
    const int homeY = ((199 - expected.bottom) + (199 - expected.top) + 1) / 2;
    EXPECT_EQ(m.state.homeX, homeX);
    EXPECT_EQ(m.state.homeY, homeY);
    EXPECT_EQ(m.state.turtleX, (Fixed16{0x8000, static_cast<std::int16_t>(homeX)}));
    EXPECT_EQ(m.state.turtleY, (Fixed16{0x8000, static_cast<std::int16_t>(homeY)}));
    EXPECT_EQ(m.state.heading, 90);
    EXPECT_EQ(m.state.headingSine, 65535);
    EXPECT_EQ(m.state.headingCosine, 0);
    EXPECT_EQ(m.state.headingSigns, 2);
    EXPECT_EQ(m.state.modeFlags, penLifted | wrapEnabled);
    EXPECT_EQ(m.screen, before) << "a viewport request draws nothing";
  }
}

TEST_F(Mode4Test, ViewportRequestsFourColour) {
  using enum Request;
  CheckRequests(
      *this,
      {
          {Corners, 0, 0, 319, 199, true, {0, 319, 0, 199}},
          {Corners, 10, 20, 10, 40, false, {}},
          {Corners, 10, 40, 50, 20, false, {}},  // the corners are not reordered
          {Corners, -50, -50, 100, 100, true, {0, 100, 0, 100}},
          {Corners, 300, 0, 400, 199, true, {300, 319, 0, 199}},
          {Corners, 318, 0, 400, 199, true, {318, 319, 0, 199}},
          {Corners, 319, 0, 400, 199, false, {}},
          {Corners, 0, 150, 319, 300, true, {0, 319, 150, 199}},
          {Corners, 0, 198, 319, 199, true, {0, 319, 198, 199}},
          {Corners, 0, 199, 319, 250, false, {}},     // one row left after clipping
          {Corners, 0, -32768, 319, 199, false, {}},  // 199 - y1 wraps to a negative top
          {Centre, 160, 100, 4, 4, true, {159, 162, 99, 102}},
          {Centre, 160, 100, 5, 5, true, {158, 162, 98, 102}},
          {Centre, 160, 100, 2, 2, true, {160, 161, 100, 101}},
          {Centre, 160, 100, 4, 7, true, {159, 162, 97, 103}},
          {Centre, 0, 0, 10, 10, true, {0, 5, 0, 5}},
          {Centre, 319, 199, 10, 10, true, {315, 319, 195, 199}},
          {Centre, 160, 100, 1, 10, false, {}},
          {Centre, 160, 100, 10, 1, false, {}},
          {Centre, 160, 100, -4, 10, false, {}},  // negative sizes are too small
          {Centre, 160, 100, 10, -32768, false, {}},
          {Centre, 16500, 100, 32767, 10, false, {}},  // the right edge wraps below the left one
      });
}

TEST_F(Mode6Test, ViewportRequestsTwoColour) {
  using enum Request;
  CheckRequests(*this, {
                           {Corners, 0, 0, 639, 199, true, {0, 639, 0, 199}},
                           {Corners, 600, 10, 700, 20, true, {600, 639, 10, 20}},
                           {Corners, 638, 0, 900, 199, true, {638, 639, 0, 199}},
                           {Corners, 639, 0, 900, 199, false, {}},
                           {Centre, 639, 100, 4, 4, true, {638, 639, 99, 102}},
                           {Centre, 320, 100, 641, 201, true, {0, 639, 0, 199}},
                       });
}

// The folding by repeated whole widths and heights, in 16-bit steps.
Point WrapByRepeatedSteps(const GraphState& s, Point p, bool& wrapped) {
  const int width = s.viewRight - s.viewLeft + 1;
  const int height = s.viewTop - s.viewBottom + 1;
  wrapped = false;
  for (;;) {
    if (p.x < s.viewLeft) {
      p.x = Wrap16(p.x + width);
    } else if (p.x > s.viewRight) {
      p.x = Wrap16(p.x - width);
    } else if (p.y < s.viewBottom) {
      p.y = Wrap16(p.y + height);
    } else if (p.y > s.viewTop) {
      p.y = Wrap16(p.y - height);
    } else {
      return p;
    }
    wrapped = true;
  }
}

TEST_F(Mode4Test, WrapPointCases) {
  struct Case {
    Point in, out;
    bool wrapped;
  };
  const Case cases[] = {
      {{-1, 0}, {319, 0}, true},
      {{640, 200}, {0, 0}, true},
      {{5, 5}, {5, 5}, false},
      {{-641, 0}, {319, 0}, true},
      {{319, 199}, {319, 199}, false},
      {{0, -1}, {0, 199}, true},
      {{-32768, -32768}, {192, 32}, true},
      {{32767, 32767}, {127, 167}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "(" << c.in.x << ", " << c.in.y << ")");
    state.SetFlag(pointWrapped, !c.wrapped);  // the flag tells only about the last call
    EXPECT_EQ(WrapPoint(state, c.in), c.out);
    EXPECT_EQ(state.Flag(pointWrapped), c.wrapped);
    EXPECT_EQ(state.modeFlags & ~pointWrapped, 0);
  }
}

// The remainder form gives what the repeated steps give, point and flag, for points anywhere
// in the 16-bit range and viewports of every shape, down to 2 by 2.
TEST_F(UnitTest, WrapPointEqualsRepeatedSteps) {
  EnterMode6(unit);
  std::mt19937 random(5);
  std::uniform_int_distribution<int> any(-32768, 32767);
  const int viewports[][4] = {{0, 0, 639, 199},     {0, 0, 1, 1},     {100, 50, 101, 51},
                              {638, 198, 639, 199}, {7, 3, 300, 190}, {10, 20, 13, 23}};
  for (const auto& v : viewports) {
    state.viewLeft = static_cast<std::int16_t>(v[0]);
    state.viewBottom = static_cast<std::int16_t>(v[1]);
    state.viewRight = static_cast<std::int16_t>(v[2]);
    state.viewTop = static_cast<std::int16_t>(v[3]);
    for (int i = 0; i < 400; ++i) {
      // Half the points near the viewport, half anywhere.
      const Point p = i % 2 ? Point{Wrap16(any(random)), Wrap16(any(random))}
                            : Point{Wrap16(v[0] - 700 + any(random) % 1400),
                                    Wrap16(v[1] - 250 + any(random) % 500)};
      bool wrapped = false;
      const Point expected = WrapByRepeatedSteps(state, p, wrapped);
      ASSERT_EQ(WrapPoint(state, p), expected) << p.x << "," << p.y;
      ASSERT_EQ(state.Flag(pointWrapped), wrapped) << p.x << "," << p.y;
    }
  }
}

// User (0, 0) is the viewport's top-left pixel and user y counts down from it.
TEST_F(Mode4Test, UserCoordinatesFollowTheViewport) {
  SetViewport(unit, 100, 50, 200, 150);
  const platform::ScreenImage before = screen;
  PutDot(unit, 0, 0, 1);
  PutDot(unit, 0, 100, 2);
  PutDot(unit, 100, 100, 3);
  PutDot(unit, 0, 101, 3);  // below the viewport: not drawn
  PutDot(unit, -1, 0, 3);   // left of it
  EXPECT_EQ(Changed(before, screen, 2), (std::vector<Pixel>{{100, 50}, {100, 150}, {200, 150}}));
  EXPECT_EQ(PixelAt(screen, 2, 100, 50), 1);
  EXPECT_EQ(PixelAt(screen, 2, 100, 150), 2);
  EXPECT_EQ(ReadDot(unit, 100, 100), 3);

  CenterViewport(unit, 20, 30, 5, 5);  // columns 18-22, rows 28-32
  PutDot(unit, 1, 2, 1);
  EXPECT_EQ(PixelAt(screen, 2, 19, 30), 1);
}

}  // namespace
}  // namespace umo::testing
