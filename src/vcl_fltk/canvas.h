// The class library's canvas on FLTK: what a grid (or an OnDrawDataCell handler) paints
// goes to the window being drawn, measured with the real fonts. Coordinates are the
// painter's, shifted by an origin into the window's.
#pragma once

#include <FL/Enumerations.H>

#include <string>
#include <string_view>

#include "vcl/graphics.h"

namespace vcl_fltk {

// A colour of the class library as FLTK's.
Fl_Color ToFlColor(vcl::TColor color);

struct TFlFont {
    Fl_Font Face = FL_HELVETICA;
    Fl_Fontsize Size = 12;
    friend bool operator==(const TFlFont&, const TFlFont&) = default;
};
// A font of the class library as FLTK's (face and pixel size).
TFlFont ToFlFont(const vcl::TFont& font);

class TFltkCanvas final : public vcl::TCanvas {
public:
    // Where the painter's (0, 0) lies in the window.
    void SetOrigin(int x, int y) noexcept {
        originX_ = x;
        originY_ = y;
    }

    void FillRect(const vcl::TRect& rect) override;
    // The text is cut to what the rectangle can show before it reaches the toolkit.
    void TextRect(const vcl::TRect& rect, int x, int y, std::string_view text) override;
    void FrameRect(const vcl::TRect& rect) override;
    void DrawFocusRect(const vcl::TRect& rect) override;
    // A text longer than a few thousand characters is measured by its beginning.
    int TextWidth(std::string_view text) const override;
    int TextHeight(std::string_view text) const override;

protected:
    void Line(int x1, int y1, int x2, int y2) override;

private:
    const TFlFont& CurrentFont() const;
    // An upper bound of any character's width in the present font.
    int WidestCharacter() const;
    // The part of `text`, written at x, that can show in the rectangle, and where it starts.
    std::string_view Visible(const vcl::TRect& rect, int& x, std::string_view text) const;

    int originX_ = 0;
    int originY_ = 0;
    // The last font converted, and its conversion.
    mutable vcl::TFont lastFont_;
    mutable TFlFont lastFlFont_;
    mutable bool converted_ = false;
    mutable std::string utf8_;  // reused for each text
    // The last text measured, and the line height of the last font asked.
    mutable std::string measuredText_;
    mutable TFlFont measuredFont_;
    mutable int measuredWidth_ = 0;
    mutable bool measuredValid_ = false;
    mutable TFlFont heightFont_;
    mutable int lineHeight_ = -1;
    mutable TFlFont widestFont_;
    mutable int widest_ = -1;
};

}  // namespace vcl_fltk
