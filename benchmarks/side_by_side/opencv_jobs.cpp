// OpenCV's side: one 8-bit single-channel 320 by 200 image (cv::Mat CV_8UC1), its fastest form
// for these jobs, with OpenCV's own threads turned off as umo has none.

#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "benchmarks/side_by_side/inputs.h"
#include "benchmarks/side_by_side/jobs.h"

namespace umo::bench {

namespace {

// The matrix owns freshly allocated rows with no gap between them, which the memcpy in ShapeImage
// and the pointer walk in Scrambled rely on.
cv::Mat Blank(int width = screenWidth) {
  return cv::Mat(screenHeight, width, CV_8UC1, cv::Scalar(0));
}

// Copies everything from datastart to dataend, so it fits only a whole image without row padding.
// For a sub-rectangle those pointers would span the parent's pixels.
Picture PictureOf(const cv::Mat& image) {
  return Picture(image.datastart, image.dataend);
}

void DrawLines(cv::Mat& image) {
  for (const Line& l : RandomLines()) {
    cv::line(image, {l.x1, l.y1}, {l.x2, l.y2}, cv::Scalar(1), 1, cv::LINE_8);
  }
}

void DrawCircles(cv::Mat& image) {
  for (int r = 1; r <= largestRadius; ++r) {
    cv::circle(image, {circleX, circleY}, r, cv::Scalar(1), 1, cv::LINE_8);
  }
}

cv::Mat ShapeImage(const FloodShape& shape) {
  cv::Mat image = Blank();
  // The walls are one byte per pixel, row by row, the same layout as the image, and may not be
  // longer than its 320 * 200 = 64000 bytes.
  std::memcpy(image.data, shape.walls.data(), shape.walls.size());
  return image;
}

// Both tolerance scalars are zero, so the fill spreads only through pixels equal to the seed's old
// value and stops at the walls. With 4 neighbours it cannot slip diagonally between two wall
// pixels.
void Flood(cv::Mat& image, const FloodShape& shape, int value) {
  cv::floodFill(image, cv::Point(shape.seedX, shape.seedY), cv::Scalar(value), nullptr,
                cv::Scalar(), cv::Scalar(), 4);
}

void AddFlood(const std::string& job, const FloodShape& shape) {
  cv::Mat once = ShapeImage(shape);
  Flood(once, shape, 2);
  AddPicture(job, "opencv", PictureOf(once));
  // The job holds only a reference to the shape, so the shape must live as long as the job can
  // run.
  Add(job, "opencv", Role::peer, "cv::floodFill, 4-connected, no mask",
      [&shape](benchmark::State& state) {
        cv::Mat image = ShapeImage(shape);
        int value = 2;
        for (auto _ : state) {
          Flood(image, shape, value);
          // Alternates 2 and 0 (2 - 2 = 0, 2 - 0 = 2), so each run finds the region in the other
          // value and has the same area to repaint.
          value = 2 - value;
          benchmark::DoNotOptimize(image.data);
          benchmark::ClobberMemory();
        }
      });
}

// A screen of the four values 0 to 3, as the other libraries' copies and frames get.
cv::Mat Scrambled(int width = screenWidth) {
  cv::Mat image = Blank(width);
  std::uint8_t v = 0x1B;
  for (std::uint8_t* p = image.data; p != image.data + image.total(); ++p) {
    // The whole byte carries on while only its low two bits are stored: 27 * 33 + 7 = 898, which
    // is 130 in a byte and gives pixel 2; the next is 201, giving 1. The pixels therefore repeat
    // 2, 1, 0, 3.
    v = static_cast<std::uint8_t>(v * 33 + 7);
    *p = v & 3;
  }
  return image;
}

void AddCopy(const std::string& job, int left) {
  Add(job, "opencv", Role::peer,
      left == 0 ? "Mat::copyTo of the whole image out and back"
                : "Mat::copyTo of columns 1 to 319 out and back",
      [left](benchmark::State& state) {
        cv::Mat image = Scrambled();
        const cv::Rect rect(left, 0, screenWidth - left, screenHeight);
        // Starts empty; the first copyTo allocates it and later runs reuse that memory.
        cv::Mat block;
        for (auto _ : state) {
          image(rect).copyTo(block);
          // This is a header onto the image's own pixels. Its size and type already match the
          // block, so copyTo writes into the image instead of allocating.
          cv::Mat back = image(rect);
          block.copyTo(back);
          benchmark::DoNotOptimize(image.data);
          benchmark::ClobberMemory();
        }
      });
}

// One 32-bit 0xRRGGBB entry for each byte value: the four shown colours of the title's
// palette, the rest black.
void AddFrame(const std::string& job, int width) {
  Add(job, "opencv", Role::peer, "cv::LUT of the 8-bit image through a 256-entry 32-bit table",
      [width](benchmark::State& state) {
        const cv::Mat image = Scrambled(width);
        cv::Mat table(1, 256, CV_32SC1, cv::Scalar(0));
        const int colours[4] = {0x0000AA, 0x00AAAA, 0xAA00AA, 0xAAAAAA};
        for (int i = 0; i < 4; ++i) table.at<int>(0, i) = colours[i];
        // Already has the size and type that cv::LUT produces from this table, so the loop does
        // not allocate.
        cv::Mat frame(screenHeight, width, CV_32SC1);
        for (auto _ : state) {
          cv::LUT(image, table, frame);
          benchmark::DoNotOptimize(frame.data);
          benchmark::ClobberMemory();
        }
      });
}

}  // namespace

void RegisterOpenCvJobs() {
  // Zero makes OpenCV run its parallel sections sequentially. The setting is global, so it also
  // holds when the registered jobs run later.
  cv::setNumThreads(0);

  cv::Mat lines = Blank();
  DrawLines(lines);
  AddPicture("lines", "opencv", PictureOf(lines));
  Add("lines", "opencv", Role::peer, "cv::line, thickness 1, LINE_8", [](benchmark::State& state) {
    cv::Mat image = Blank();
    for (auto _ : state) {
      // The image is not cleared between runs: drawing 1 over 1 leaves the same picture and costs
      // the same work.
      DrawLines(image);
      benchmark::DoNotOptimize(image.data);
      benchmark::ClobberMemory();
    }
  });

  cv::Mat circles = Blank();
  DrawCircles(circles);
  AddPicture("circles", "opencv", PictureOf(circles));
  Add("circles", "opencv", Role::peer, "cv::circle, thickness 1, LINE_8",
      [](benchmark::State& state) {
        cv::Mat image = Blank();
        for (auto _ : state) {
          DrawCircles(image);
          benchmark::DoNotOptimize(image.data);
          benchmark::ClobberMemory();
        }
      });

  AddFlood("flood-empty", EmptyShape());
  AddFlood("flood-comb", CombShape());
  AddFlood("flood-spiral", SpiralShape());

  Add("fill-direct", "opencv", Role::peer, "Mat::setTo, 1 and 2 in turn",
      [](benchmark::State& state) {
        cv::Mat image = Blank();
        int value = 1;
        for (auto _ : state) {
          image.setTo(cv::Scalar(value));
          value = 3 - value;
          benchmark::DoNotOptimize(image.data);
          benchmark::ClobberMemory();
        }
      });
  Add("fill-mapped", "opencv", Role::peer, "cv::LUT in place through the table 1, 2, 3, 0",
      [](benchmark::State& state) {
        cv::Mat image = Scrambled();
        cv::Mat table(1, 256, CV_8UC1);
        // All 256 entries are filled because cv::LUT requires a full table. Pixels 0 to 3 stay
        // within 0 to 3, for instance 3 gives (3 + 1) & 3 = 0, so four runs bring the image back
        // to its start.
        for (int i = 0; i < 256; ++i)
          table.at<std::uint8_t>(0, i) = static_cast<std::uint8_t>((i + 1) & 3);
        for (auto _ : state) {
          cv::LUT(image, table, image);
          benchmark::DoNotOptimize(image.data);
          benchmark::ClobberMemory();
        }
      });

  AddCopy("copy-aligned", 0);
  AddCopy("copy-shifted", 1);
  AddFrame("frame-4", screenWidth);
  AddFrame("frame-6", 2 * screenWidth);
}

}  // namespace umo::bench
