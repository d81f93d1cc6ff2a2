// A reader's refresh copies exactly the rows written since it last looked,
// keeps the plane's writes for when the graphics mode shows, and leaves
// every other reader its own view.
#include <gtest/gtest.h>

#include <functional>

#include "machine/display/DisplayMemory.h"

namespace attractor::machine {
namespace {

// A reader that has copied everything once.
struct Reader {
  DisplaySnapshot out;
  CopiedRows copied;
  // After this first refresh, copied stands for what out already holds, so the two must be passed
  // together to later refreshes, which then report only newer writes.
  explicit Reader(const DisplayMemory& display) { display.refresh(out, copied); }
};

// The reference for a refreshed copy: it is taken in one go, without a record of copied rows.
DisplaySnapshot wholeSnapshot(const DisplayMemory& display) {
  DisplaySnapshot s;
  display.snapshot(s, true);
  return s;
}

TEST(DisplayMemory, ARefreshCopiesTheRowsWrittenSinceTheLastOne) {
  struct Case {
    const char* what;
    std::function<void(DisplayMemory&)> write;
    std::size_t cellRows;   // how many rows of cells it copies
    int cellRow;            // one of them, -1 for none
    // A write counts even if it changes nothing: storing pixel (0, 17) with its own value still
    // yields one plane row, 17.
    std::size_t planeRows;  // how many lines of the plane
    int planeRow;
  };
  const Case cases[] = {
      {"a cell",
       [](DisplayMemory& d) {
         // The last cell of row 2, counted from zero: index 2 * 80 + 79 = 239, one short of row 3.
         d.setCell(2 * kTextColumns + 79, TextCell{'Z', 0x1F});
       },
       1, 2, 0, -1},
      {"two cells of a row",
       [](DisplayMemory& d) {
         // Both cells lie in row 24, which is reported once, not once per write.
         d.setCell(24 * kTextColumns, TextCell{'a', 0x07});
         d.setCell(24 * kTextColumns + 1, TextCell{'b', 0x07});
       },
       1, 24, 0, -1},
      {"a pixel", [](DisplayMemory& d) { d.setPixel(639, 479, 9); }, 0, -1, 1, 479},
      {"the same pixel unchanged", [](DisplayMemory& d) { d.setPixel(0, 17, d.pixel(0, 17)); }, 0, -1, 1, 17},
      {"every cell",
       [](DisplayMemory& d) {
         d.fillCells(TextCell{'#', 0x70});
       },
       kTextRows, 12, 0, -1},
      {"the whole plane", [](DisplayMemory& d) { d.fillPixels(3); }, 0, -1, kPlaneHeight, 240},
      {"the cursor and the palette",
       [](DisplayMemory& d) {
         // Neither belongs to a row, so both counts stay zero; the comparison with the whole
         // snapshot shows that they are copied all the same.
         d.setCursor(5, 6);
         d.setPaletteEntry(0, 1);
       },
       0, -1, 0, -1},
  };
  for (const Case& c : cases) {
    DisplayMemory display;
    // Graphics mode has to be set before the reader's first refresh. Under the text screen plane
    // rows are held back, and the pixel cases would report none.
    display.setMode(DisplayMode::graphics);
    Reader reader(display);
    c.write(display);
    const DisplayRows rows = display.refresh(reader.out, reader.copied);
    EXPECT_EQ(rows.cells.count(), c.cellRows) << c.what;
    EXPECT_EQ(rows.plane.count(), c.planeRows) << c.what;
    if (c.cellRow >= 0) {
      EXPECT_TRUE(rows.cells[static_cast<std::size_t>(c.cellRow)]) << c.what;
    }
    if (c.planeRow >= 0) {
      EXPECT_TRUE(rows.plane[static_cast<std::size_t>(c.planeRow)]) << c.what;
    }
    EXPECT_TRUE(reader.out == wholeSnapshot(display)) << c.what;
    // The refresh before has recorded its rows in copied, so with no write in between nothing is
    // left to copy.
    EXPECT_TRUE(display.refresh(reader.out, reader.copied).none()) << c.what << ": copied again";
  }
}

TEST(DisplayMemory, ThePlaneWrittenUnderTheTextScreenIsCopiedWhenItShows) {
  DisplayMemory display;
  display.setMode(DisplayMode::graphics);
  display.setPixel(10, 20, 4);
  Reader reader(display);
  display.setMode(DisplayMode::text);
  EXPECT_TRUE(display.refresh(reader.out, reader.copied).none());
  // Overwrites the 4 the reader already copied. While text shows, its copy keeps the old 4 at row
  // 20, column 10, which proves that the plane was not copied unreported.
  display.setPixel(10, 20, 0);
  display.setPixel(30, 400, 12);
  EXPECT_TRUE(display.refresh(reader.out, reader.copied).plane.none()) << "the text screen hides the plane";
  EXPECT_EQ(reader.out.pixels[static_cast<std::size_t>(20 * kPlaneWidth + 10)], 4);
  display.setMode(DisplayMode::graphics);
  const DisplayRows rows = display.refresh(reader.out, reader.copied);
  // Rows 20 and 400, both written under the text screen, arrive together once graphics mode is
  // back.
  EXPECT_EQ(rows.plane.count(), 2U);
  EXPECT_TRUE(reader.out == wholeSnapshot(display));
}

TEST(DisplayMemory, EachReaderCopiesForItself) {
  DisplayMemory display;
  Reader first(display);
  Reader second(display);
  display.setCell(0, TextCell{'1', 0x07});
  EXPECT_TRUE(display.refresh(first.out, first.copied).cells[0]);
  display.setCell(kTextColumns, TextCell{'2', 0x07});
  EXPECT_TRUE(display.refresh(first.out, first.copied).cells[1]);
  // The second reader has not refreshed since either write, so it gets rows 0 and 1 at once, where
  // the first got them one at a time.
  const DisplayRows rows = display.refresh(second.out, second.copied);
  EXPECT_EQ(rows.cells.count(), 2U) << "the first reader's copies are not the second's";
  EXPECT_TRUE(second.out == wholeSnapshot(display));
  EXPECT_TRUE(first.out == second.out);
}

}  // namespace
}  // namespace attractor::machine
