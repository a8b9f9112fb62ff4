// The font chooser dialog: name, style, size, effects and colour, with a live sample.
#include "platform/dialogs/FontChooser.h"

#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"
#include "platform/style/FontConversion.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace quelton {

namespace {

// Stored sizes are 16-bit; 0 stands for the platform's default height.
constexpr int MaxFontSize = 65535;
// Keeps the dialog usable whatever the size; the sample only has to show the face.
constexpr int MaxSampleSize = 48;

constexpr int BoldIndex = 1;
constexpr int ItalicIndex = 2;

} // namespace

FontChooser::FontChooser(const FontDescription& initial, QWidget* parent)
    : QDialog(parent)
    , m_font(initial)
    , m_name(new QComboBox(this))
    , m_style(new QComboBox(this))
    , m_size(new QSpinBox(this))
    , m_underline(new QCheckBox(tr("&Underline"), this))
    , m_strikeOut(new QCheckBox(tr("Stri&keout"), this))
    , m_color(new QPushButton(tr("&Color..."), this))
    , m_sample(new QLabel(tr("AaBbYyZz"), this))
{
    setWindowTitle(tr("Font"));

    m_name->setObjectName(QStringLiteral("fontName"));
    m_style->setObjectName(QStringLiteral("fontStyle"));
    m_size->setObjectName(QStringLiteral("fontSize"));
    m_underline->setObjectName(QStringLiteral("underline"));
    m_strikeOut->setObjectName(QStringLiteral("strikeOut"));
    m_color->setObjectName(QStringLiteral("color"));
    m_sample->setObjectName(QStringLiteral("sample"));

    // The font database lists a family once per foundry, tagged; the chooser lists it once,
    // under the plain name that the next start finds again.
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->addItems(installedFamilies());
    const int installed = m_name->findText(installedFamilyFor(initial.name), Qt::MatchFixedString);
    if (installed >= 0)
        m_name->setCurrentIndex(installed);
    else // a font this system lacks still shows under its own name, as the user chose it elsewhere
        m_name->setEditText(toQString(initial.name));

    m_style->addItems({tr("Regular"), tr("Bold"), tr("Italic"), tr("Bold Italic")});
    m_style->setCurrentIndex(((initial.style & FontStyle::Bold) ? BoldIndex : 0) +
                             ((initial.style & FontStyle::Italic) ? ItalicIndex : 0));

    m_size->setRange(0, MaxFontSize);
    m_size->setSpecialValueText(tr("Default"));
    m_size->setValue(std::clamp(initial.size, 0, MaxFontSize));

    m_underline->setChecked((initial.style & FontStyle::Underline) != 0);
    m_strikeOut->setChecked((initial.style & FontStyle::StrikeOut) != 0);

    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setMinimumHeight(60);

    auto* fields = new QFormLayout;
    fields->addRow(tr("&Font:"), m_name);
    fields->addRow(tr("Font st&yle:"), m_style);
    fields->addRow(tr("&Size:"), m_size);

    auto* effects = new QGroupBox(tr("Effects"), this);
    auto* effectsLayout = new QHBoxLayout(effects);
    effectsLayout->addWidget(m_strikeOut);
    effectsLayout->addWidget(m_underline);
    effectsLayout->addWidget(m_color);

    auto* sampleBox = new QGroupBox(tr("Sample"), this);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addWidget(m_sample);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(effects);
    layout->addWidget(sampleBox);
    layout->addWidget(buttons);

    // Connected only now, so the initial settings above do not count as the user's choice.
    const auto namePicked = guarded([this] {
        m_namePicked = true;
        updateSample();
    });
    connect(m_name, &QComboBox::currentIndexChanged, this, namePicked);
    connect(m_name, &QComboBox::editTextChanged, this, namePicked);
    connect(m_style, &QComboBox::currentIndexChanged, this, guarded([this] { updateSample(); }));
    connect(m_size, &QSpinBox::valueChanged, this, guarded([this] { updateSample(); }));
    connect(m_underline, &QCheckBox::toggled, this, guarded([this] { updateSample(); }));
    connect(m_strikeOut, &QCheckBox::toggled, this, guarded([this] { updateSample(); }));
    connect(m_color, &QPushButton::clicked, this, guarded([this] { chooseColor(); }));
    connect(buttons, &QDialogButtonBox::accepted, this, guarded([this] { accept(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, guarded([this] { reject(); }));

    showColor();
    updateSample();
}

FontDescription FontChooser::selectedFont() const
{
    FontDescription font = m_font;
    const QString typed = m_name->currentText().trimmed();
    // An empty name would leave the font without one; the earlier name stays.
    if (m_namePicked && !typed.isEmpty())
        font.name = toBytes(typed);
    font.size = m_size->value();
    font.style = 0;
    if (m_style->currentIndex() & BoldIndex)
        font.style |= FontStyle::Bold;
    if (m_style->currentIndex() & ItalicIndex)
        font.style |= FontStyle::Italic;
    if (m_underline->isChecked())
        font.style |= FontStyle::Underline;
    if (m_strikeOut->isChecked())
        font.style |= FontStyle::StrikeOut;
    return font;
}

void FontChooser::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(toQColor(m_font.color), this, tr("Color"));
    if (!chosen.isValid())
        return;
    m_font.color = fromQColor(chosen);
    showColor();
    updateSample();
}

void FontChooser::showColor()
{
    QPixmap swatch(24, 12);
    swatch.fill(toQColor(m_font.color));
    m_color->setIcon(QIcon(swatch));
}

void FontChooser::updateSample()
{
    FontDescription shown = selectedFont();
    shown.size = std::min(shown.size, MaxSampleSize);
    applyFont(*m_sample, shown);
}

} // namespace quelton
