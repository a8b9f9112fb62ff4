// Tests of the contrast ratio that decides whether a designed text colour reads on its background.
#include "core/TextContrast.h"

#include <gtest/gtest.h>

using quelton::ContrastRatio;
using quelton::Rgb;

TEST(ContrastRatio, MatchesTheKnownRatiosInEitherOrder)
{
    struct Case {
        const char* name;
        Rgb text;
        Rgb background;
        double ratio;
    };
    const Case cases[] = {
        {"black on white", {0, 0, 0}, {255, 255, 255}, 21.0},
        {"a colour on itself", {120, 30, 200}, {120, 30, 200}, 1.0},
        {"black on a dark theme's window", {0, 0, 0}, {50, 50, 50}, 1.638},
        {"white on a dark theme's window", {255, 255, 255}, {50, 50, 50}, 12.821},
        // The lightest grey that still reads on white.
        {"#767676 on white", {0x76, 0x76, 0x76}, {255, 255, 255}, 4.542},
        // Green counts for most of the brightness the eye sees, blue for least.
        {"pure green on black", {0, 255, 0}, {0, 0, 0}, 15.304},
        {"pure blue on black", {0, 0, 255}, {0, 0, 0}, 2.444},
        {"black on the light key face", {0, 0, 0}, {0xe3, 0xe3, 0xe3}, 16.363},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ContrastRatio(c.text, c.background), c.ratio, 0.001);
        EXPECT_NEAR(ContrastRatio(c.background, c.text), c.ratio, 0.001);
    }
}

TEST(ContrastRatio, TheReadableLimitLiesBetweenGreysThatReadAndThatDoNot)
{
    EXPECT_GE(ContrastRatio({0x76, 0x76, 0x76}, {255, 255, 255}), quelton::ReadableContrast);
    EXPECT_LT(ContrastRatio({0x77, 0x77, 0x77}, {255, 255, 255}), quelton::ReadableContrast);
}
