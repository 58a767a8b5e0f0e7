#include "tv/Skin.h"

#include "tv/InstallRoot.h"

#include <QFile>
#include <QImage>
#include <QResource>
#include <QSet>
#include <QtEndian>

#include <cstring>

namespace tv
{

namespace
{

const QColor kRedKey(255, 0, 0);
const QColor kWhiteKey(255, 255, 255);
const QColor kSilverKey(192, 192, 192);

std::vector<SkinItem> buildItems()
{
    std::vector<SkinItem> items;
    auto add = [&items](const char* name, int w, int h, QColor key = QColor(),
                        SkinKind kind = SkinKind::Bitmap) {
        // The size shapes the blank picture used when the module has none; a loaded picture keeps
        // its own size. An invalid key colour means no pixel is made transparent.
        items.push_back({name, w, h, kind, key});
    };
    // State lamps of the main window.
    for (const char* n : {"Led_OnLine", "Led_OffLine", "Led_View", "Led_Hide", "Led_YesPermision",
                          "Led_NoPermision", "Led_Edit"})
        add(n, 15, 15);
    add("MYbkt", 100, 240);
    add("MAIN_SCAL1", 10, 8);
    // Microphone and speaker faces fit the 28 by 20 push-to-talk button inside its bevel.
    add("Voice_V_In", 24, 16);
    add("Voice_V_dIn", 24, 16);
    add("Voice_V", 65, 8);
    add("Voice_V_Out", 24, 16);
    add("Voice_V_dOut", 24, 16);
    for (const char* n : {"Voice_V_tnew", "Voice_V_vnew", "Voice_V_t", "Voice_V_v"})
        add(n, 44, 16);
    for (const char* n : {"Nail1", "Nail2", "Nail3", "Nail4"})
        add(n, 16, 16);
    for (const char* n : {"GP_01", "GP_02", "GP_03", "GP_04", "GP_05", "GP_06", "GP_07"})
        add(n, 25, 25);
    add("bmp040_MAIN", 193, 52);
    for (const char* n : {"Stamp1", "Stamp2", "Stamp3"})
        add(n, 55, 29);
    // Popup menu pictures sit in a 16 by 16 frame, silver being transparent.
    for (const char* n :
         {"POP_MEM1", "POP_MEM2", "POP_MEM3", "POP_MEM4", "POP_MEM5", "POP_MEM6", "POP_MEM7",
          "POP_MEM8", "POP_MEM9", "POP_MEM10", "EDITOR_Hi2", "Sort1", "Sort2", "Sort3", "Sort4"})
        add(n, 13, 13, kSilverKey);
    for (const char* n : {"Prod1", "Prod2", "Prod3", "Prod4"})
        add(n, 66, 16);
    add("ChkBox", 48, 16, kRedKey); // three 16 by 16 state pictures, see Skin.h
    add("FLG_ATTN1", 12, 12);
    add("FLG_ATTN2", 32, 32);
    add("FLG_ATTN3", 32, 32);
    add("SITER_B1", 13, 13);
    add("SITER_B2", 13, 13);
    add("bmp_AE", 35, 49, kWhiteKey);
    // The product list editor's pictures: the toolbar strip (New, Properties, Delete,
    // Synchronize, 21 by 20 each), the popup menu's New, Properties and Delete, the split
    // bar's drag pattern and the face of the product sheet's category button.
    add("101", 84, 20, kSilverKey);
    for (const char* n : {"104", "105", "106"})
        add(n, 13, 13, kSilverKey);
    add("107", 8, 8);
    add("108", 16, 16, kSilverKey);
    add("IDR_CAT1", 16, 16, QColor(), SkinKind::Icon);
    add("IDR_CAT2", 16, 16, QColor(), SkinKind::Icon);
    return items;
}

// The module is a program component, yet a damaged file must never take a program down:
// the resource tree is walked with bounds checks before Qt is allowed to see it.
class ModuleCheck
{
public:
    // Keeps a pointer into the bytes, not a copy, so they must outlive the check.
    explicit ModuleCheck(const QByteArray& bytes)
        : d_(reinterpret_cast<const uchar*>(bytes.constData())), size_(quint64(bytes.size()))
    {
    }

    bool valid()
    {
        // The four magic bytes and four big-endian numbers make 20 bytes, which must be there
        // before u32() may read them.
        if (size_ < 20 || std::memcmp(d_, "qres", 4) != 0)
            return false;
        version_ = u32(4);
        tree_ = u32(8);
        data_ = u32(12);
        names_ = u32(16);
        if (version_ < 1 || version_ > 3)
            return false;
        if (version_ >= 3 && size_ < 24)
            return false;
        // From format version 2 on, each node also carries an 8 byte modification time, hence 22
        // bytes and not 14.
        nodeSize_ = version_ >= 2 ? 22 : 14;
        if (tree_ >= size_ || data_ >= size_ || names_ >= size_)
            return false;
        // Children always follow their directory; a tree pointing backwards is corrupt.
        std::vector<quint64> pending{0};
        int visited = 0;
        while (!pending.empty()) {
            const quint64 node = pending.back();
            pending.pop_back();
            // Forward-only children rule out loops, but directories may still claim the same
            // children; the cap bounds the work on such a tree.
            if (++visited > 100000)
                return false;
            // node is 64 bits wide, so the product cannot wrap round and land back inside the
            // file.
            const quint64 at = tree_ + node * nodeSize_;
            if (!inside(at, nodeSize_))
                return false;
            // Node 0 is the root, whose name is not used.
            if (node != 0 && !nameValid(u32(at)))
                return false;
            const quint16 flags = u16(at + 4);
            // A directory node holds its child count at 6 and its first child's number at 10; a
            // file node holds its data offset at 10.
            if (flags & 0x2) {
                const quint64 count = u32(at + 6);
                const quint64 first = u32(at + 10);
                if (count > 0 && first <= node)
                    return false;
                // Only the end of the child block is tested here. With the tree at 100, 22 byte
                // nodes, first 1 and count 3, the end is 100 + 4 * 22 = 188, which may not exceed
                // the file size.
                if (count > 100000 || !inside(tree_ + (first + count) * nodeSize_, 0))
                    return false;
                for (quint64 c = 0; c < count; ++c)
                    pending.push_back(first + c);
            } else if (!dataValid(u32(at + 10))) {
                return false;
            }
        }
        return true;
    }

private:
    bool inside(quint64 offset, quint64 length) const
    {
        // Subtracting after the first test avoids offset + length, which could overflow and pass.
        return offset <= size_ && length <= size_ - offset;
    }
    quint32 u32(quint64 at) const { return qFromBigEndian<quint32>(d_ + at); }
    quint16 u16(quint64 at) const { return qFromBigEndian<quint16>(d_ + at); }
    bool nameValid(quint64 offset) const
    {
        // A name is a 2 byte length, a 4 byte hash and then UTF-16 units: a name of 5 units needs
        // 6 + 10 = 16 bytes.
        const quint64 at = names_ + offset;
        return inside(at, 6) && inside(at + 6, quint64(u16(at)) * 2);
    }
    bool dataValid(quint64 offset) const
    {
        // File contents are stored as a 4 byte length followed by that many bytes.
        const quint64 at = data_ + offset;
        return inside(at, 4) && inside(at + 4, u32(at));
    }

    const uchar* d_;
    quint64 size_;
    quint32 version_ = 0, tree_ = 0, data_ = 0, names_ = 0, nodeSize_ = 0;
};

// Where a module is mapped while its items are taken, apart from the program's own
// resources.
const QString kMapRoot = QStringLiteral("/tv_skin_module");
constexpr qint64 kMaxModuleBytes = 32 * 1024 * 1024;

QImage blankImage(const SkinItem& item)
{
    QImage image(item.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage keyed(QImage image, const QColor& key)
{
    // This format makes each pixel one 32 bit value, which the comparison below relies on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (!key.isValid())
        return image;
    const QRgb k = key.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The alpha bits are forced on first, so a pixel matches by colour whatever its own alpha.
        // Silver, 192 three times, is compared as 0xffc0c0c0, and a match becomes fully
        // transparent.
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xff000000u) == k)
                line[x] = 0;
    }
    return image;
}

} // namespace

QString SkinItem::resourcePath() const
{
    return (kind == SkinKind::Icon ? QStringLiteral(":/icons/") : QStringLiteral(":/bitmaps/")) +
           QLatin1String(name) + QStringLiteral(".png");
}

const std::vector<SkinItem>& skinItems()
{
    // Built on the first call and not changed afterwards, so the pointers findSkinItem() hands out
    // stay valid.
    static const std::vector<SkinItem> items = buildItems();
    return items;
}

const SkinItem* findSkinItem(QStringView name)
{
    for (const SkinItem& item : skinItems())
        if (name == QLatin1String(item.name))
            return &item;
    return nullptr;
}

QString skinStringPath(int id)
{
    return QStringLiteral(":/strings/%1").arg(id);
}

QColor skinFallbackColour(int id)
{
    switch (id) {
    case SkinBackground:
        return QColor(236, 233, 226);
    case SkinListBackground:
        return QColor(255, 255, 255);
    default:
        return QColor(0, 0, 0);
    }
}

std::optional<QColor> parseSkinColour(QByteArrayView text)
{
    // At most nine characters count, sign and leading blanks included, so the value stays below
    // 2^32.
    text = text.first(std::min<qsizetype>(text.size(), 9));
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    // Either sign is stepped over; only a minus is remembered.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const qsizetype digitsFrom = i;
    qint64 value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        value = value * 10 + (text[i++] - '0');
    // Text without a digit at this place is no colour, while anything after the digits is ignored.
    if (i == digitsFrom)
        return std::nullopt;
    // Red is the lowest byte: "255" gives pure red and "16711680", 0xff0000, pure blue. A negative
    // number wraps, so "-1" becomes white.
    const auto v = quint32(negative ? -value : value);
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

QByteArray skinColourText(const QColor& colour)
{
    // The same byte order as parseSkinColour() reads: red 1, green 2, blue 3 give 1 + 512 + 196608
    // = 197121.
    const quint32 v =
        quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
    return QByteArray::number(v);
}

QString skinModulePath()
{
    return installRoot() + QStringLiteral("/Tv_Skin.rcc");
}

Skin Skin::load(const QStringList& pictureNames)
{
    return loadFrom(skinModulePath(), pictureNames);
}

Skin Skin::loadFrom(const QString& modulePath, const QStringList& pictureNames)
{
    Skin skin;
    QFile file(modulePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxModuleBytes)
        return skin;
    const QByteArray bytes = file.read(kMaxModuleBytes);
    file.close();
    if (!ModuleCheck(bytes).valid())
        return skin;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    // Qt does not copy the data it registers, so bytes has to live until the module is
    // unregistered below.
    if (!QResource::registerResource(data, kMapRoot))
        return skin;
    skin.loaded_ = true;

    const QString prefix = QStringLiteral(":") + kMapRoot;
    for (int id = 1; id <= skinColourCount; ++id) {
        // Dropping the path's own colon lets the map root go in front: ":/strings/3" becomes
        // ":/tv_skin_module/strings/3".
        QFile string(prefix + skinStringPath(id).mid(1));
        // A colour that is missing or does not parse leaves its slot alone, and colour() decides
        // on the fallback.
        if (string.open(QIODevice::ReadOnly))
            if (const auto c = parseSkinColour(string.read(64)))
                skin.colours_[id - 1] = *c;
    }
    // An empty list of names asks for every picture.
    const QSet<QString> wanted(pictureNames.begin(), pictureNames.end());
    for (const SkinItem& item : skinItems()) {
        const QString name = QLatin1String(item.name);
        if (!wanted.isEmpty() && !wanted.contains(name))
            continue;
        QImage image;
        if (image.load(prefix + item.resourcePath().mid(1), "PNG"))
            skin.pictures_.insert(name, keyed(image, item.key));
    }

    // Released right after its items are taken; the images above own their pixels.
    QResource::unregisterResource(data, kMapRoot);
    return skin;
}

QColor Skin::colour(int id) const
{
    // Ids count from 1 and the array from 0; an id out of range still gets a colour.
    if (id < 1 || id > skinColourCount)
        return skinFallbackColour(id);
    const QColor& c = colours_[id - 1];
    return c.isValid() ? c : skinFallbackColour(id);
}

QImage Skin::image(const QString& name) const
{
    const auto it = pictures_.constFind(name);
    if (it != pictures_.constEnd())
        return *it;
    // A known name without a loaded picture gives a transparent one of the listed size, so layouts
    // hold; an unknown name gives a null image.
    const SkinItem* item = findSkinItem(name);
    return item ? blankImage(*item) : QImage();
}

QPixmap Skin::picture(const QString& name) const
{
    // Pixmaps need the GUI application to exist; image() serves callers that have none.
    return QPixmap::fromImage(image(name));
}

QIcon Skin::icon(const QString& name) const
{
    return QIcon(picture(name));
}

} // namespace tv
