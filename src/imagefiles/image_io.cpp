/*
 * Opens image sources and decides, by the damage mode, whether a damaged file throws or reading
 * goes on.
 */
#include "imagefiles/image_io.h"

namespace tavok {

TStreamPtr OpenImageSource(const TUrl& url) {
    try {
        return ReadStream(url);
    } catch (const TStreamException&) {
        return nullptr;
    }
}

void ReportDamage(TImageDamage damage, const std::string& what) {
    if (damage == TImageDamage::Refuse) throw TDamagedImage(what);
}

}  // namespace tavok
