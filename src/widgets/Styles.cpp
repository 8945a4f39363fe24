/*
 * Builds palettes from a fixed table of colour schemes and applies them on the Fusion style,
 * wrapped in a proxy that redraws the edges of check boxes and radio buttons, or puts back the
 * desktop look captured on first use. TrySetStyle is the entry point: it checks the name, captures
 * the desktop look before the first change, applies the style and palette, and records the name
 * that ActiveStyleName reports. The contrast helpers compute a luminance ratio and nudge colours
 * toward black or white until a minimum is met. MakePalette uses them for links, the proxy uses
 * them for edges, and GridColors uses them to keep the thumbnail grid's cell, selection and frame
 * apart.
 */
#include "widgets/Styles.h"

#include "settings/Settings.h"
#include "util/ZpUserInterface.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The colours a scheme is made of; the other palette roles are derived from them.
struct TStyleColors {
    // Compared with a requested name exactly and case-sensitively by FindStyle, and listed as it
    // stands by StyleNames.
    const char* Name;
    // Each colour is written as 0xRRGGBB; QColor(QRgb) ignores the unused alpha byte, so every
    // scheme colour is opaque.
    QRgb Window;
    QRgb Text; // window text, button text and text in edit fields
    QRgb Base;
    QRgb Button;
    QRgb Highlight;
    QRgb HighlightedText;
};

// clang-format off
constexpr std::array<TStyleColors, 39> kStyles = {{
    {"Amakrits",             0x3a3532, 0xe8e2dc, 0x2b2725, 0x4a4440, 0xd5782f, 0xffffff},
    {"Amethyst Kamri",       0xe6e0ee, 0x2d2238, 0xfaf8fc, 0xd8cfe4, 0x8e5fb0, 0xffffff},
    {"Aqua Graphite",        0x3d4247, 0xe2e6ea, 0x2e3236, 0x4a5056, 0x2a88a8, 0xffffff},
    {"Aqua Light Slate",     0xdfe5ea, 0x1e2a33, 0xffffff, 0xcfd8df, 0x2e9cc2, 0xffffff},
    {"Auric",                0x2f2b26, 0xf0e6d0, 0x24211d, 0x3e3830, 0xc9a13b, 0x1a1814},
    {"Carbon",               0x2a2a2a, 0xd8d8d8, 0x1e1e1e, 0x363636, 0x4b86c4, 0xffffff},
    {"Charcoal Dark Slate",  0x33373b, 0xdfe3e6, 0x27292c, 0x40454a, 0x6a8caf, 0xffffff},
    {"Cobalt XEMedia",       0x1f3350, 0xe4ecf7, 0x162641, 0x2a4468, 0x3c8ee6, 0xffffff},
    {"Cyan Dusk",            0x2a3a44, 0xe0f0f4, 0x1f2c34, 0x355060, 0x17899a, 0xffffff},
    {"Cyan Night",           0x1b232b, 0xd6f3f7, 0x12181e, 0x263340, 0x00b8d4, 0x0b1014},
    {"Emerald Light Slate",  0xdee6e2, 0x1d2b25, 0xffffff, 0xcdd9d3, 0x2f9e6a, 0xffffff},
    {"Glossy",               0x1c1c1c, 0xe8e8e8, 0x111111, 0x2e2e2e, 0x2a7fd4, 0xffffff},
    {"Glow",                 0x26282c, 0xe4e6e8, 0x1b1d20, 0x33363b, 0x2f8fd8, 0xffffff},
    {"Golden Graphite",      0x383838, 0xeeeeee, 0x2a2a2a, 0x474747, 0xd4a017, 0x1c1c1c},
    {"Iceberg Classico",     0xe9eef3, 0x1b2733, 0xffffff, 0xd9e2ea, 0x4a8fc9, 0xffffff},
    {"Lavender Classico",    0xebe7f2, 0x2b2536, 0xffffff, 0xddd6e8, 0x8069b3, 0xffffff},
    {"Light",                0xf3f3f3, 0x1f1f1f, 0xffffff, 0xe6e6e6, 0x3b78d8, 0xffffff},
    {"Luna",                 0xece9d8, 0x000000, 0xffffff, 0xe3e0cd, 0x316ac5, 0xffffff},
    {"Metropolis UI Black",  0x1a1a1a, 0xffffff, 0x000000, 0x2b2b2b, 0x1583be, 0xffffff},
    {"Metropolis UI Blue",   0x1e4e8c, 0xffffff, 0x173f73, 0x2a62a8, 0x0086c0, 0xffffff},
    {"Metropolis UI Dark",   0x2d2d30, 0xf1f1f1, 0x1e1e1e, 0x3e3e42, 0x007acc, 0xffffff},
    {"Metropolis UI Green",  0x1f5c35, 0xffffff, 0x174a2a, 0x2a7444, 0x8cbf26, 0x102010},
    {"Obsidian",             0x2b2e33, 0xd9dde2, 0x202327, 0x383c42, 0x5a8fd1, 0xffffff},
    {"Onyx Blue",            0x25303d, 0xdbe4ef, 0x1b232d, 0x314050, 0x3d8bd6, 0xffffff},
    {"Ruby Graphite",        0x3a3a3a, 0xececec, 0x2c2c2c, 0x484848, 0xb8283d, 0xffffff},
    {"Sapphire Kamri",       0xdfe6f2, 0x1a2540, 0xf8faff, 0xcdd8ea, 0x2f5fb3, 0xffffff},
    {"Silver",               0xe4e4e4, 0x1a1a1a, 0xffffff, 0xd4d4d4, 0x6f8091, 0xffffff},
    {"Sky",                  0xe3f0fb, 0x10304d, 0xffffff, 0xcfe4f7, 0x1f78d6, 0xffffff},
    {"Slate Classico",       0xd9dde1, 0x1f262d, 0xf7f8f9, 0xc8ced4, 0x56708a, 0xffffff},
    {"Smokey Quartz Kamri",  0xd9d3cc, 0x2e2720, 0xf6f3ef, 0xc9c1b7, 0x8a6d55, 0xffffff},
    {"TabletDark",           0x202020, 0xf0f0f0, 0x151515, 0x303030, 0x2f7fd6, 0xffffff},
    {"Tablet Light",         0xf7f7f7, 0x202020, 0xffffff, 0xeaeaea, 0x2b88d8, 0xffffff},
    {"Turquoise Gray",       0xdde3e3, 0x1f2b2b, 0xffffff, 0xccd6d6, 0x21a3a3, 0xffffff},
    {"Windows10",            0xf0f0f0, 0x000000, 0xffffff, 0xe1e1e1, 0x0078d7, 0xffffff},
    {"Windows10 Blue",       0x0b3a6e, 0xffffff, 0x082c54, 0x14508f, 0x3a96dd, 0xffffff},
    {"Windows10 Dark",       0x2b2b2b, 0xffffff, 0x1f1f1f, 0x3c3c3c, 0x0078d7, 0xffffff},
    {"Windows10 Green",      0x0e4d2c, 0xffffff, 0x0a3a21, 0x17693d, 0x1e8a45, 0xffffff},
    {"Windows10 Purple",     0x3b1f55, 0xffffff, 0x2c1742, 0x52307a, 0x8e44c8, 0xffffff},
    {"Windows10 SlateGray",  0x3e4a56, 0xffffff, 0x2f3942, 0x4e5c6a, 0x6c8aa8, 0xffffff},
}};
// clang-format on

const QString kStartupStyleName = QStringLiteral("Amakrits");
// Passed to QStyleFactory for every scheme in the table; the desktop look uses its captured style
// name instead.
const QString kFusion = QStringLiteral("Fusion");

// The desktop's own look, taken before the program first changed it.
struct TSystemLook {
    // Set on the first call made once an application object exists, so the capture happens only
    // once; calls before that capture nothing and return an empty name and a default palette.
    bool Taken = false;
    QString StyleName;
    QPalette Palette;
};

// TrySetStyle calls this before ApplyStyle, so its first capture sees the style and palette the
// program started with rather than one of its own schemes.
TSystemLook& SystemLook() {
    static TSystemLook look;
    if (!look.Taken && qApp) {
        look.Taken = true;
        look.StyleName = QApplication::style()->name();
        look.Palette = QApplication::palette();
    }
    return look;
}

// Starts as the system name, so ActiveStyleName reports that before any style is applied;
// TrySetStyle overwrites it only after applying a style.
QString& ActiveName() {
    static QString name = SystemStyleName;
    return name;
}

// Linear search of the table; it returns a pointer into the static table, valid for the whole run,
// or null for the system name and for unknown names.
const TStyleColors* FindStyle(const QString& name) {
    for (const TStyleColors& style : kStyles)
        if (name == QLatin1String(style.Name))
            return &style;
    return nullptr;
}

QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t),
                            float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

// HSL lightness below one half; it decides which way the derived shades and goal colours move.
bool IsDark(const QColor& c) {
    return c.lightnessF() < 0.5;
}

// Fills all three colour groups with the same roles, then overrides the disabled text roles and
// the disabled and inactive highlights; the overrides must follow the loop, which would otherwise
// overwrite them. The bevel shades from Light to Dark come from the button colour and spread wider
// in dark schemes.
QPalette MakePalette(const TStyleColors& s) {
    const QColor window(s.Window), text(s.Text), base(s.Base), button(s.Button), highlight(s.Highlight),
        highlightedText(s.HighlightedText);
    const bool dark = IsDark(window);
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, Mix(base, window, 0.5));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, dark ? QColor(QRgb(0xff8080)) : QColor(QRgb(0xc00000)));
        p.setColor(group, QPalette::Light, button.lighter(dark ? 160 : 125));
        p.setColor(group, QPalette::Midlight, button.lighter(dark ? 130 : 112));
        p.setColor(group, QPalette::Mid, button.darker(dark ? 130 : 125));
        p.setColor(group, QPalette::Dark, button.darker(dark ? 170 : 160));
        p.setColor(group, QPalette::Shadow, dark ? QColor(Qt::black) : button.darker(300));
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, highlightedText);
        // Links sit on the window and on text fields alike.
        const QColor link = dark ? highlight.lighter(130) : highlight.darker(115);
        // First made readable on the window at 4.5:1, then that result on the base; the second
        // call leaves it unchanged when it already reaches the minimum there.
        p.setColor(group, QPalette::Link, ReadableOn(ReadableOn(link, window, 4.5), base, 4.5));
        // p.color without a group reads the current group (Active by default), whose Link was set
        // in the first pass, so every group gets the same visited colour.
        p.setColor(group, QPalette::LinkVisited, Mix(p.color(QPalette::Link), text, 0.35));
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, Mix(text, base, 0.5));
    }
    // Disabled controls show their text half-way to the background.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Mix(text, window, 0.55));
    // The highlight fades toward the window: halfway when disabled and a quarter of the way when
    // the window is inactive.
    p.setColor(QPalette::Disabled, QPalette::Highlight, Mix(highlight, window, 0.5));
    p.setColor(QPalette::Inactive, QPalette::Highlight, Mix(highlight, window, 0.25));
    return p;
}

// The base style with check boxes and radio buttons whose edge stands out from what is around them:
// Fusion draws it in a shade of the window colour, which all but vanishes in dark schemes.
class TReadableStyle : public QProxyStyle {
public:
    explicit TReadableStyle(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The base drawing comes first and the edge is painted over it; every other primitive
        // returns unchanged after this call.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck;
        if (!box && element != PE_IndicatorRadioButton)
            return;
        const QPalette& palette = option->palette;
        // Check marks in item views sit on the view's Base with Text; stand-alone boxes and radio
        // buttons sit on the Window with WindowText.
        const QColor around =
            palette.color(element == PE_IndicatorItemViewItemCheck ? QPalette::Base : QPalette::Window);
        const QColor text =
            palette.color(element == PE_IndicatorItemViewItemCheck ? QPalette::Text : QPalette::WindowText);
        painter->save();
        // Smoothing only for the circle; the square stays on whole pixels.
        painter->setRenderHint(QPainter::Antialiasing, element == PE_IndicatorRadioButton);
        painter->setBrush(Qt::NoBrush);
        // The edge is the text colour moved 40% toward its surroundings, then pushed to at least
        // 3:1 against them, so it is softer than the text but still stands out.
        painter->setPen(QPen(ReadableOn(Mix(text, around, 0.4), around, 3.0), 1));
        // Inset by half a pixel, so the one-pixel pen lands on pixel centres inside the
        // indicator's rectangle.
        const QRectF edge = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (box)
            painter->drawRect(edge);
        else
            painter->drawEllipse(edge);
        painter->restore();
    }
};

void ApplyStyle(const QString& styleName, const QPalette& palette) {
    // When the factory knows no style of that name, the application style stays as it is and only
    // the palette changes.
    if (QStyle* style = QStyleFactory::create(styleName))
        QApplication::setStyle(new TReadableStyle(style));
    QApplication::setPalette(palette);
}

} // namespace

// Each colour's relative luminance comes from linearised channels weighted by their share of
// brightness. The ratio is (lighter + 0.05) / (darker + 0.05), the same either way round; black on
// white gives (1 + 0.05) / (0 + 0.05) = 21.
double ContrastRatio(const QColor& A, const QColor& B) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const QColor rgb = c.toRgb();
        return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
    };
    const double a = luminance(A), b = luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The goal is whichever of white and black contrasts more with the background, black on a tie, and
// the colour moves toward it in 5% steps until Minimum is reached. Step 20 is the goal itself, so
// the last return runs only when even the goal falls short. That needs a Minimum above about 4.58,
// the least the better of black and white can reach on any background.
QColor ReadableOn(const QColor& Colour, const QColor& Background, double Minimum) {
    if (ContrastRatio(Colour, Background) >= Minimum)
        return Colour;
    // Toward white on a dark background, toward black on a light one, in small steps.
    const QColor goal = ContrastRatio(Qt::white, Background) >= ContrastRatio(Qt::black, Background)
                            ? QColor(Qt::white)
                            : QColor(Qt::black);
    for (int step = 1; step <= 20; ++step) {
        const QColor moved = Mix(Colour, goal, step / 20.0);
        if (ContrastRatio(moved, Background) >= Minimum)
            return moved;
    }
    return goal;
}

// Preferred is kept at 4.5:1 or more; otherwise black or white, black on a tie. On a grey of
// luminance 0.18, black gives 0.23 / 0.05 = 4.6 and white 1.05 / 0.23 ≈ 4.57, so black wins.
QColor TextColorOn(const QColor& Background, const QColor& Preferred) {
    if (ContrastRatio(Preferred, Background) >= 4.5)
        return Preferred;
    const QColor black(Qt::black), white(Qt::white);
    return ContrastRatio(black, Background) >= ContrastRatio(white, Background) ? black : white;
}

// Works in three stages. The cell is the user's colour, or the base mixed toward the text and
// pushed away from the middle of the scale. Then a search looks for a frame and a selected colour
// whose weakest pairwise contrast with the cell reaches 3:1. Last, each text colour comes from
// TextColorOn.
TGridColors GridColors(const QPalette& Palette, const QColor& ChosenCell) {
    constexpr double kApart = 3.0;
    TGridColors g;
    const QColor base = Palette.color(QPalette::Base), text = Palette.color(QPalette::Text);
    g.Background = base;
    // The style's own cell moves 12% toward the text on a dark base and 16% on a light one.
    g.Cell = ChosenCell.isValid() ? ChosenCell : Mix(base, text, IsDark(base) ? 0.12 : 0.16);
    // Black or white, whichever contrasts more with c; black on a tie.
    const auto farFrom = [](const QColor& c) {
        return ContrastRatio(c, Qt::black) >= ContrastRatio(c, Qt::white) ? QColor(Qt::black)
                                                                          : QColor(Qt::white);
    };
    // A selected colour 3:1 from both the cell and the frame needs the two 9:1 apart: a cell of the
    // style's own that is too near the middle of the scale moves away from it.
    if (!ChosenCell.isValid()) {
        // The end of the scale the cell is nearer to, the opposite of farFrom.
        const QColor near = farFrom(g.Cell) == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
        const QColor start = g.Cell;
        // Each step mixes from the original cell, 5% further toward the nearer end, until the cell
        // is 9.5:1 from the far end; step 20 makes it pure black or white at 21:1. Ratios of
        // colours in luminance order multiply, which is why 3:1 on each side needs the outer pair
        // about 9:1 apart. A user's cell is never moved.
        for (int step = 1; step <= 20 && ContrastRatio(g.Cell, farFrom(g.Cell)) < 9.5; ++step)
            g.Cell = Mix(start, near, step / 20.0);
    }
    // The weakest of the three pairwise contrasts; the search maximises this value.
    const auto apart = [&g](const QColor& selected, const QColor& frame) {
        return std::min(
            {ContrastRatio(selected, g.Cell), ContrastRatio(selected, frame), ContrastRatio(frame, g.Cell)});
    };
    // The frame stands at the far end of the scale from the cell (the style's text colour when it
    // is far enough, else black or white), so that a selected colour finds room between the two.
    const QColor far = farFrom(g.Cell);
    const QColor highlight = Palette.color(QPalette::Highlight);
    double best = -1;
    // Frames are tried in order: the style's text colour, then the far end. best carries over
    // between them, so the far frame replaces the text one only when it separates better; if
    // neither reaches 3:1, the best pair found stays.
    for (const QColor& frame : {text, far}) {
        // The highlight moved toward black or white in small steps, the smallest move that works.
        for (int step = 0; step <= 50 && best < kApart; ++step)
            for (const QColor& goal : {QColor(Qt::black), QColor(Qt::white)}) {
                // Step 0 is the highlight itself and each later step moves it 2% further, trying
                // black before white, so the first colour to reach 3:1 is the least moved one.
                const QColor selected = Mix(highlight, goal, step / 50.0);
                const double reached = apart(selected, frame);
                // Only a strict improvement replaces the pair, so among equal results the earlier,
                // less moved candidate stays.
                if (reached > best + 1e-9) {
                    best = reached;
                    g.Selected = selected;
                    g.Frame = frame;
                }
                if (best >= kApart)
                    break;
            }
        if (best >= kApart)
            break;
    }
    // Both texts are checked at 4.5:1 against their own backgrounds, with black or white as the
    // fallback.
    g.CellText = TextColorOn(g.Cell, text);
    g.SelectedText = TextColorOn(g.Selected, Palette.color(QPalette::HighlightedText));
    return g;
}

// 40 names: the system look first, then the 39 table entries in order.
QStringList StyleNames() {
    QStringList names{SystemStyleName};
    for (const TStyleColors& style : kStyles)
        names << QLatin1String(style.Name);
    return names;
}

bool IsStyleKnown(const QString& Name) {
    return Name == SystemStyleName || FindStyle(Name) != nullptr;
}

// Any name not in the table, unknown names included, gets the captured desktop palette.
QPalette StylePalette(const QString& Name) {
    if (const TStyleColors* style = FindStyle(Name))
        return MakePalette(*style);
    return SystemLook().Palette;
}

QString ActiveStyleName() {
    return ActiveName();
}

// The order of steps matters: the name is checked before anything changes, the desktop look is
// captured before the first apply, and the active name is recorded only after applying. FindStyle
// is dereferenced only for a table name, since IsStyleKnown passed and the system name takes the
// other branch.
bool TrySetStyle(const QString& Name) {
    if (!IsStyleKnown(Name)) {
        UserInterface().ShowMessage(QStringLiteral("Style \"%1\" not found.").arg(Name), TMessageKind::Error);
        return false;
    }
    const TSystemLook& system = SystemLook();
    if (Name == SystemStyleName)
        ApplyStyle(system.StyleName, system.Palette);
    else
        // Fusion draws every control from the palette; the desktop's style may not.
        ApplyStyle(kFusion, MakePalette(*FindStyle(Name)));
    ActiveName() = Name;
    return true;
}

void ApplyStartupStyle() {
    // The start-up scheme is in the table, so this replaces the desktop look, and on the first
    // call it also captures that look.
    TrySetStyle(kStartupStyleName);
}

void ApplyStoredStyle() {
    // An unknown stored name shows the error and leaves the start-up scheme active.
    TrySetStyle(Settings().StyleName());
}
