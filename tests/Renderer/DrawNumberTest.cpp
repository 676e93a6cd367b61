#include "Renderer/DrawNumber.h"
#include "DrawingFixture.h"
#include "Renderer/Graphics.h"

#include <gtest/gtest.h>

using namespace Nimbo;

namespace {

class DrawNumberTest : public DrawingFixture
{
protected:
    DrawNumberTest()
    {
        digits_->width = 100; // cells of 10 pixels
        digits_->height = 16;
        g_.SetColor(Color(255, 255, 255));
        renderer_->calls.clear();
    }

    std::shared_ptr<Image> digits_ = renderer_->CreateImage();
    Graphics g_;
};

TEST_F(DrawNumberTest, CountsDigits)
{
    struct Case
    {
        int64_t number;
        int digits;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {1234, 4}, {999999999, 9}, {4000000000LL, 10}, {INT64_MAX, 19}};
    for (const Case& c : cases)
        EXPECT_EQ(DigitCount(c.number), c.digits) << c.number;
}

TEST_F(DrawNumberTest, EachDigitIsShiftedIntoItsClippedCell)
{
    DrawNumber(g_, 1234, 5, 7, digits_, 2);
    EXPECT_EQ(renderer_->Only({"clip 5", "clip 17", "clip 29", "clip 41", "image"}),
              (std::vector<std::string>{"clip 5 7 10 16", "image -5 7 flags 24 ffffffff blend 1", "clip 17 7 10 16",
                                        "image -3 7 flags 24 ffffffff blend 1", "clip 29 7 10 16",
                                        "image -1 7 flags 24 ffffffff blend 1", "clip 41 7 10 16",
                                        "image 1 7 flags 24 ffffffff blend 1"}));
    // The clip of the context is back to the whole screen after every digit.
    EXPECT_EQ(renderer_->calls.back(), "snap 0");
    EXPECT_EQ(g_.GetClipRect().width, 1024.0f);
}

TEST_F(DrawNumberTest, DrawsNumbersOfTenDigitsAndMore)
{
    struct Case
    {
        int64_t number;
        const char* expectedDigits;
    } cases[] = {{0, "0"},
                 {4000000000LL, "4000000000"},
                 {9876543210LL, "9876543210"},
                 {-5, "0"},
                 {INT64_MAX, "9223372036854775807"}};
    for (const Case& c : cases) {
        renderer_->calls.clear();
        DrawNumber(g_, c.number, 0, 0, digits_, 0);
        std::string drawn;
        int cellX = 0;
        for (const auto& call : renderer_->Only({"image"})) {
            float x = 0;
            ASSERT_EQ(std::sscanf(call.c_str(), "image %f", &x), 1);
            drawn += char('0' + (cellX - int(x)) / 10);
            cellX += 10;
        }
        EXPECT_EQ(drawn, c.expectedDigits) << c.number;
    }
}

} // namespace
