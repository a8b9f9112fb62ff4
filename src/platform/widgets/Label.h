// A windowless text label: caption, font with colour, autosize, left click, design state.
#pragma once

#include "core/FontDescription.h"

#include <QLabel>

#include <functional>
#include <string>

namespace quelton {

class TTimer;

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    // Setting the text it already has does nothing; another text is shown and, with AutoSize,
    // the label resizes to it (unless TextKeepsSize says the size it has fits).
    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);

    void SetAutoSize(bool autoSize);

    // The font with its colour; copied in and out whole. SetFont shows the colour as it is (the
    // user's choice); SetDesignFont is for the design's fonts, whose fixed colour gives way to the
    // theme's text colour where it would not read on the label's background.
    const FontDescription& Font() const { return m_font; }
    void SetFont(const FontDescription& font);
    void SetDesignFont(const FontDescription& font);

    // A background colour of its own (else transparent).
    void SetBackgroundColor(TColor color);

    // Left mouse click; the right button does nothing.
    std::function<void()> OnClick;

    // A label that works as a key: Tab reaches it, it shows a focus frame while it has the
    // keyboard, Space and Enter click it, and assistive technology sees a checkable button named
    // by its caption whose actions are Press and Toggle.
    void SetKeyboardToggle(bool on);
    bool IsKeyboardToggle() const { return m_keyboardToggle; }
    // Runs OnClick through the error boundary, as a click or the keys of a keyboard toggle do.
    void Click();

    // Called once after the design has set the label's properties (not for labels made by code).
    virtual void Loaded() {}

    // While the label's form is being built, an autosized label is not measured at each font
    // and caption: only the texts it holds when the form is built count, and a label hidden
    // then is measured when it is first shown. The form calls this once it is built: a shown
    // label that waits takes the size of its text now.
    void FitWaitingSize();

    // True while hosted by a form designer rather than running in the program.
    bool IsDesigning() const { return m_designing; }
    void SetDesigning(bool designing) { m_designing = designing; }

protected:
    // Asked before the label shows `next` in place of its text: true when the size it has is
    // known to fit `next`, so that AutoSize need not measure it. A plain label always measures.
    virtual bool TextKeepsSize(const QString& next);

    // The Loaded of a label that drives itself: outside design state, makes a timer owned by
    // the label (object name "timer") that runs onTick at the given period, started unless
    // `running` is false. A label loaded again keeps the timer it has and makes no second one.
    void LoadedWithOwnTimer(int interval, std::function<void()> onTick, bool running = true);
    // That timer; null before loading and in design state.
    TTimer* OwnTimer() const { return m_ownTimer; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // adjustSize, or a note that the size waits while the form is being built.
    void FitToText();
    void ApplyFont(const FontDescription& font, bool designed);
    void ApplyFontColour();

    std::string m_caption;
    FontDescription m_font;
    bool m_designFont = false;
    bool m_autoSize = true;
    bool m_designing = false;
    bool m_leftPressed = false;
    bool m_keyboardToggle = false;
    bool m_sizeWaits = false;
    TTimer* m_ownTimer = nullptr; // owned by the label as its child
};

} // namespace quelton
