// An icon whose images are made only when it is first drawn or measured: widgets ask for icons
// they may never show, and decoding them would cost every start.
#pragma once

#include <QIcon>
#include <QIconEngine>

#include <functional>
#include <optional>

namespace quelton {

class LazyIconEngine final : public QIconEngine {
public:
    // `make` gives the icon when first needed. Until then the icon counts as having an image: an
    // icon known to have none is a null QIcon, not one of these.
    explicit LazyIconEngine(std::function<QIcon()> make);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QIconEngine* clone() const override;

private:
    QIcon& icon();

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

} // namespace quelton
