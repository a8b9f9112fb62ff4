// Every question an icon is asked goes to the icon made on the first one.
#include "platform/style/LazyIconEngine.h"

#include <QPainter>

#include <utility>

namespace quelton {

LazyIconEngine::LazyIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

QIcon& LazyIconEngine::icon()
{
    // The optional records that m_make has run, not that it gave an image: a null icon is kept
    // too, so each engine calls m_make at most once.
    if (!m_icon)
        m_icon = m_make();
    return *m_icon;
}

void LazyIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // The engine interface passes no alignment, so an image smaller than `rect` is centred in it.
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap LazyIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return icon().pixmap(size, mode, state);
}

QPixmap LazyIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return icon().pixmap(size, scale, mode, state);
}

QSize LazyIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return icon().actualSize(size, mode, state);
}

QList<QSize> LazyIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return icon().availableSizes(mode, state);
}

bool LazyIconEngine::isNull()
{
    // Asks m_icon directly, since going through icon() would make the images just to answer; false
    // until then, even if m_make later gives a null icon.
    return m_icon && m_icon->isNull();
}

QIconEngine* LazyIconEngine::clone() const
{
    auto* copy = new LazyIconEngine(m_make);
    // An icon already made is shared with the copy; a copy taken earlier runs m_make itself on
    // first use.
    copy->m_icon = m_icon;
    return copy;
}

} // namespace quelton
