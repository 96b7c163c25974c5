// Draws the installer's pictures and the missing-picture placeholder.
// Usage: make_pictures <repository root>
// Writes backend/plugins/ui/image/*.png|ico and src/backend/plugins/ui/MissPicture.inc.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace
{

const QColor accent("#1EB78C");
const QColor dark("#202020");

QImage blank(int w, int h, QColor fill = Qt::transparent)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(fill);
    return img;
}

// Computes the CRC-32 that PNG stores after each chunk, bit by bit with the reflected polynomial
// 0xEDB88320. The term 0u - (crc & 1u) is 0xFFFFFFFF when the low bit is set and 0 otherwise, so
// the polynomial is XORed in only for odd values. The final ~ undoes the all-ones start value.
quint32 png_crc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Big-endian byte order, as PNG and its chunk lengths require: 0x0000004D gives 00 00 00 4D, with
// byte i taken from shift 24 - 8*i.
QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// A PNG chunk is length, type, data, CRC. The length counts only the data, but the CRC covers type
// and data together, which is why they are joined first.
QByteArray png_chunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray type_and_data = type + data;
    return be32(quint32(data.size())) + type_and_data + be32(png_crc(type_and_data));
}

// An 8-bit RGBA PNG whose rows carry no filter. The installer decodes its pictures while it starts
// (the stylesheet's logo twice), and undoing the adaptive filters that Qt's writer picks costs about
// half of each decode; unfiltered rows decode to the same pixels and compress as well here.
QByteArray encode_png(const QImage& picture)
{
    // Format_ARGB32 is not premultiplied, so qRed and the other channel functions read straight
    // colour values. PNG stores straight values, so semi-transparent edges keep their colour.
    const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    QByteArray rows;
    // Each row is one filter byte plus four bytes per pixel; a 128 x 128 logo takes 128 * 513 =
    // 65,664 bytes.
    rows.reserve(img.height() * (1 + 4 * img.width()));
    for (int y = 0; y < img.height(); ++y) {
        // Filter type 0 leaves the row's bytes as they are.
        rows += '\0';
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            rows += char(qRed(line[x]));
            rows += char(qGreen(line[x]));
            rows += char(qBlue(line[x]));
            rows += char(qAlpha(line[x]));
        }
    }
    // IHDR holds exactly 13 bytes: width, height, then the five one-byte fields appended below.
    QByteArray header = be32(quint32(img.width())) + be32(quint32(img.height()));
    header += char(8); // bits per channel
    header += char(6); // red, green, blue and alpha
    header += QByteArray(3, '\0'); // deflate, adaptive filtering method, not interlaced
    // pHYs carries the image's own density: two 4-byte values followed by the unit byte.
    QByteArray density = be32(quint32(img.dotsPerMeterX())) + be32(quint32(img.dotsPerMeterY()));
    density += char(1); // per metre
    // qCompress puts the uncompressed size in front of the zlib stream.
    const QByteArray idat = qCompress(rows, 9).mid(4);
    // The 8-byte signature must come first, IHDR must be the first chunk and IEND the last; pHYs
    // must come before IDAT.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("pHYs", density)
        + png_chunk("IDAT", idat) + png_chunk("IEND", QByteArray());
}

// Any failure to open the file, or a short write, ends the whole program with status 1, so no run
// finishes with a partly written picture set.
void write_file(const QByteArray& bytes, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        std::exit(1);
    }
}

void save(const QImage& img, const QString& file)
{
    write_file(encode_png(img), file);
}

// The brand mark: a rounded green tile with a white "V" cut like a folded render frame.
QImage logo(int size)
{
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is a fraction of the size, so the same drawing serves each icon size;
    // at 128 the corner radius is about 28 px and the V's left arm starts at (25.6, 30.72).
    const qreal s = size;
    QLinearGradient g(0, 0, s, s);
    g.setColorAt(0, QColor("#2BD3A3"));
    g.setColorAt(1, QColor("#168F6D"));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.22, s * 0.22);
    QPainterPath v;
    // Seven points trace the V's outline: two top arms, the inner notch at 60% height and the flat
    // bottom at 78%.
    v.moveTo(s * 0.20, s * 0.24);
    v.lineTo(s * 0.36, s * 0.24);
    v.lineTo(s * 0.50, s * 0.60);
    v.lineTo(s * 0.64, s * 0.24);
    v.lineTo(s * 0.80, s * 0.24);
    v.lineTo(s * 0.58, s * 0.78);
    v.lineTo(s * 0.42, s * 0.78);
    v.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(v);
    p.setBrush(QColor(255, 255, 255, 90));
    // A translucent dot sits above the notch, centred at 16% height.
    p.drawEllipse(QPointF(s * 0.50, s * 0.16), s * 0.045, s * 0.045);
    return img;
}

// logo_install.png: the mark with the product name beside it, shown scaled into the logo labels.
QImage logo_install()
{
    const int h = 96, gap = 18;
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(50);
    f.setBold(true);
    const QString name = QStringLiteral("Vantora");
    // Cropped to the drawing, so the picture centres in its label as a whole.
    const int text_width = QFontMetrics(f).horizontalAdvance(name);
    QImage img = blank(h + gap + text_width, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.drawImage(QRect(0, 0, h, h), logo(h));
    p.setFont(f);
    p.setPen(QColor("#E6E6E6"));
    p.drawText(QRect(h + gap, 0, text_width, h), Qt::AlignVCenter | Qt::AlignLeft, name);
    return img;
}

void write_ico(const QString& file, const QList<int>& sizes)
{
    QByteArray header, body;
    auto le16 = [](QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto le32 = [&](QByteArray& b, int v) {
        le16(b, v & 0xFFFF);
        le16(b, (v >> 16) & 0xFFFF);
    };
    // All PNGs are encoded before the directory is written, because each directory entry needs its
    // image's byte size and offset.
    QList<QByteArray> pngs;
    for (int s : sizes)
        pngs.append(encode_png(logo(s)));
    // ICO header: reserved 0, type 1 for an icon, then the image count.
    le16(header, 0);
    le16(header, 1);
    le16(header, sizes.size());
    // Image data starts after the 6-byte header and one 16-byte entry per image; with the six
    // sizes from main that is 6 + 96 = 102.
    int offset = 6 + 16 * sizes.size();
    for (int i = 0; i < sizes.size(); ++i) {
        const int s = sizes[i];
        // Width and height are one byte each, and 0 stands for 256. They are followed by a colour
        // count of 0 and a reserved byte.
        header.append(char(s >= 256 ? 0 : s)).append(char(s >= 256 ? 0 : s)).append(char(0)).append(char(0));
        le16(header, 1);
        // Each entry declares 1 plane and 32 bits per pixel, then its PNG's length and the offset
        // where its data starts.
        le16(header, 32);
        le32(header, pngs[i].size());
        le32(header, offset);
        offset += pngs[i].size();
        body.append(pngs[i]);
    }
    write_file(header + body, file);
}

// Carousel slides fill the 600 x 236 picture label of the progress page.
QImage slide(bool render)
{
    const int w = 600, h = 236;
    QImage img = blank(w, h, dark);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The glow is centred on the illustration at (432, 118) with radius 270 and fades to fully
    // transparent.
    QRadialGradient glow(QPointF(w * 0.72, h * 0.5), w * 0.45);
    glow.setColorAt(0, QColor(30, 183, 140, 70));
    glow.setColorAt(1, QColor(30, 183, 140, 0));
    p.fillRect(img.rect(), glow);

    // Illustration on the right: a rack of render nodes or a job card being sent.
    const QPointF c(w * 0.72, h * 0.5);
    if (render) {
        for (int i = 0; i < 4; ++i) {
            // Four node rows 40 px apart, each 30 px high: the tops run from y 40 to 160, so the
            // last row ends at 190, inside the 236 px height.
            QRectF node(c.x() - 90, c.y() - 78 + i * 40, 180, 30);
            p.setPen(QPen(QColor("#3A3A3A"), 1));
            p.setBrush(QColor("#2F2F2F"));
            p.drawRoundedRect(node, 5, 5);
            for (int k = 0; k < 3; ++k) {
                p.setPen(Qt::NoPen);
                // The number of lit lights follows (i + 1) % 3. Rows 0 to 3 light 2, 3, 1 and 2
                // lights, so the rack does not look uniform.
                p.setBrush(k <= (i + 1) % 3 ? accent : QColor("#555555"));
                p.drawEllipse(QPointF(node.left() + 16 + k * 14, node.center().y()), 4, 4);
            }
            p.setBrush(QColor("#3B3B3B"));
            p.drawRoundedRect(QRectF(node.left() + 64, node.center().y() - 3, 100, 6), 3, 3);
            p.setBrush(accent);
            // The progress fills grow 25, 47, 69 and 91 px within the 100 px track.
            p.drawRoundedRect(QRectF(node.left() + 64, node.center().y() - 3, 25 + 22 * i, 6), 3, 3);
        }
    } else {
        QRectF card(c.x() - 80, c.y() - 70, 160, 140);
        p.setPen(QPen(QColor("#3A3A3A"), 1));
        p.setBrush(QColor("#2F2F2F"));
        p.drawRoundedRect(card, 8, 8);
        // The pen stays off for every shape drawn after this point in the branch, so they are
        // filled without outlines.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#454545"));
        p.drawRoundedRect(QRectF(card.left() + 16, card.top() + 18, 128, 60), 4, 4);
        // a small mountain scene stands for the frame being rendered
        QPainterPath m;
        m.moveTo(card.left() + 16, card.top() + 78);
        m.lineTo(card.left() + 60, card.top() + 40);
        m.lineTo(card.left() + 86, card.top() + 62);
        m.lineTo(card.left() + 108, card.top() + 46);
        m.lineTo(card.left() + 144, card.top() + 78);
        m.closeSubpath();
        p.setBrush(QColor("#5E5E5E"));
        p.drawPath(m);
        p.setBrush(QColor("#3B3B3B"));
        p.drawRoundedRect(QRectF(card.left() + 16, card.top() + 92, 128, 8), 4, 4);
        p.drawRoundedRect(QRectF(card.left() + 16, card.top() + 108, 80, 8), 4, 4);
        // the send arrow
        p.setBrush(accent);
        // The send badge is centred on the card's top-right corner, so it overhangs the card. The
        // arrow is drawn around the same point and points up.
        p.drawEllipse(QPointF(card.right(), card.top()), 22, 22);
        QPainterPath a;
        const QPointF o(card.right(), card.top());
        a.moveTo(o + QPointF(0, -11));
        a.lineTo(o + QPointF(10, 1));
        a.lineTo(o + QPointF(4, 1));
        a.lineTo(o + QPointF(4, 11));
        a.lineTo(o + QPointF(-4, 11));
        a.lineTo(o + QPointF(-4, 1));
        a.lineTo(o + QPointF(-10, 1));
        a.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(a);
    }

    // The title and subtitle sit in the left 300 px, away from the illustration, and their wording
    // is chosen by render.
    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor("#E6E6E6"));
    p.drawText(QRectF(40, 70, 300, 40), Qt::AlignLeft | Qt::AlignVCenter,
               render ? QStringLiteral("海量节点 极速渲染") : QStringLiteral("一键提交 进度随时可见"));
    QFont sub(QStringLiteral("Noto Sans CJK SC"));
    sub.setPixelSize(14);
    p.setFont(sub);
    p.setPen(QColor("#999999"));
    p.drawText(QRectF(40, 116, 300, 24), Qt::AlignLeft | Qt::AlignVCenter,
               render ? QStringLiteral("上千台渲染机同时为你工作") : QStringLiteral("在软件内提交作业，结果自动下载"));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(40, 152, 36, 4), 2, 2);
    return img;
}

QImage min_bar()
{
    // A solid 12 x 1 grey line serves as the minimise symbol.
    return blank(12, 1, QColor("#CACACA"));
}

QImage close_cross()
{
    QImage img = blank(10, 10);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Round caps keep the ends of the 1.4 px strokes from looking clipped in the 10 x 10 picture.
    p.setPen(QPen(QColor("#CACACA"), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1, 1), QPointF(9, 9));
    p.drawLine(QPointF(9, 1), QPointF(1, 9));
    return img;
}

QImage tips()
{
    QImage img = blank(28, 28);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#F5A623"));
    // An orange disc with a dark bar and dot drawn on it; show_form shows this picture at its 28 x
    // 28 size.
    p.drawEllipse(QRectF(1, 1, 26, 26));
    p.setBrush(QColor("#1E1E1E"));
    p.drawRoundedRect(QRectF(12.5, 6, 3, 11), 1.5, 1.5);
    p.drawEllipse(QRectF(12.3, 19, 3.4, 3.4));
    return img;
}

QImage checkbox(bool checked)
{
    QImage img = blank(13, 13);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(0, 0, 13, 13), 2, 2);
        p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({ QPointF(3, 6.6), QPointF(5.5, 9), QPointF(10, 4) }));
    } else {
        p.setPen(QPen(QColor("#888888"), 1));
        p.setBrush(QColor("#2A2A2A"));
        // The rectangle is offset by half a pixel, so the 1 px outline falls on pixel centres and
        // stays sharp.
        p.drawRoundedRect(QRectF(0.5, 0.5, 12, 12), 2, 2);
    }
    return img;
}

// The placeholder for a picture that could not be found: a grey picture symbol with a minus
// badge, centred on an opaque near-black background.
QImage missing()
{
    QImage img = blank(1212, 654, QColor("#161616"));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey("#5A5A5A");
    // The frame is centred on (606, 327), so it spans x 516 to 696 and y 257 to 397. Its 10 px
    // stroke draws half of its width outside the rectangle.
    const QRectF frame(1212 / 2.0 - 90, 654 / 2.0 - 70, 180, 140);
    p.setPen(QPen(grey, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(grey);
    p.drawEllipse(QPointF(frame.left() + 50, frame.top() + 45), 15, 15);
    QPainterPath hills;
    hills.moveTo(frame.left() + 14, frame.bottom() - 14);
    hills.lineTo(frame.left() + 70, frame.top() + 72);
    hills.lineTo(frame.left() + 105, frame.top() + 100);
    hills.lineTo(frame.left() + 130, frame.top() + 80);
    hills.lineTo(frame.right() - 14, frame.bottom() - 14);
    hills.closeSubpath();
    p.drawPath(hills);
    // The badge sits on the frame's bottom-right corner. A background-coloured disc of radius 38
    // is drawn first, so an 8 px gap separates the grey disc of radius 30 from the frame line. The
    // dark bar drawn last forms the minus.
    const QPointF badge(frame.right(), frame.bottom());
    p.setBrush(QColor("#161616"));
    p.drawEllipse(badge, 38, 38);
    p.setBrush(grey);
    p.drawEllipse(badge, 30, 30);
    p.setBrush(QColor("#161616"));
    p.drawRoundedRect(QRectF(badge.x() - 16, badge.y() - 4, 32, 8), 4, 4);
    return img;
}

// The placeholder's file is 19,129 bytes, which the encoder alone never hits exactly: a text
// chunk before IEND makes up the difference without touching a pixel.
void pad_png(QByteArray& png, int size)
{
    // IEND is always the last 12 bytes: a zero length, the type and the CRC.
    const int iend = png.size() - 12;
    QByteArray data = "Comment";
    data += '\0';
    data += "Vantora missing-picture placeholder";
    // The new chunk adds 12 bytes of framing plus its data, so the file ends up exactly size bytes
    // long. A negative fill means the encoded picture is already too large for the target size.
    const int fill = size - png.size() - 12 - data.size();
    if (iend < 8 || png.mid(iend + 4, 4) != "IEND" || fill < 0) {
        std::fprintf(stderr, "cannot pad the placeholder PNG of %d bytes to %d\n", int(png.size()), size);
        std::exit(1);
    }
    data += QByteArray(fill, ' ');
    // Inserting at iend keeps IEND last.
    png.insert(iend, png_chunk("tEXt", data));
}

void write_missing_inc(const QString& file)
{
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    // This picture goes through Qt's own PNG writer rather than encode_png, so its size depends on
    // that writer before padding.
    missing().save(&buf, "PNG");
    pad_png(png, 19129);
    const QByteArray b64 = png.toBase64();
    QByteArray out = "// Generated by tools/make_pictures: a " + QByteArray::number(png.size())
        + "-byte PNG as one line of base64, split here only to keep source lines short.\n";
    // 19,129 bytes encode to 25,508 base64 characters, giving 256 quoted lines with 8 characters
    // on the last. Adjacent string literals join into one string where the file is included.
    for (int i = 0; i < b64.size(); i += 100)
        out += "    \"" + b64.mid(i, 100) + "\"\n";
    write_file(out, file);
}

} // namespace

int main(int argc, char** argv)
{
    // The application object exists before any drawing, because text rendering and font metrics
    // need it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <repository root>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString image = root.filePath(QStringLiteral("backend/plugins/ui/image/"));
    QDir().mkpath(image);
    // The icon carries every size from 16 to 256, and the 256 entry relies on the 0 width byte in
    // write_ico.
    write_ico(image + "logo.ico", { 16, 24, 32, 48, 64, 256 });
    save(logo(128), image + "logo.png");
    save(logo_install(), image + "logo_install.png");
    save(slide(true), image + "render.png");
    save(slide(false), image + "submit.png");
    save(min_bar(), image + "login_min.png");
    save(close_cross(), image + "login_close.png");
    save(tips(), image + "tips.png");
    save(checkbox(false), image + "checkbox_hove.png");
    save(checkbox(true), image + "checkbox_pressed.png");
    // The placeholder goes into a source include file rather than into the image folder.
    write_missing_inc(root.filePath(QStringLiteral("src/backend/plugins/ui/MissPicture.inc")));
    return 0;
}
