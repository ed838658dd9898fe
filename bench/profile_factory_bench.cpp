// A 10,000-link subscription body, sent as one Base64 block, must become
// profiles in under 40 ms and at most three times the cost of merely
// decoding the block, splitting it and parsing each line as a URL.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <QUrl>

#include "features/profiles/profile_factory.h"

using namespace Qt::StringLiterals;

namespace {

// The Base64 alphabet is ASCII, so the bytes are read back as Latin-1 text.
QString base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Links of every protocol, shaped like those real providers send.
QString subscriptionBody(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        const QString host = u"de"_s + n + u".edge.example.com"_s;
        // i % 6 cycles through six link shapes: 10,000 lines give 1,667 each of shapes 0 to 3 and
        // 1,666 each of shapes 4 and 5.
        switch (i % 6) {
        case 0:
            lines
                << u"vless://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3@"_s + host
                       + u":443?encryption=none&security=reality&sni=www.example.com&fp=chrome"
                         "&pbk=Gk2cKzT7mXr0Qz9v3YwJ8a1bN5sD4eF6gH7iJ8kL9mM&sid=6ba85179&type=tcp&flow=xtls-rprx-vision"
                         "#%F0%9F%87%A9%F0%9F%87%AA%20Germany%20"_s
                       + n;
            break;
        case 1:
            // The vmess shape carries its JSON description Base64-encoded after the scheme, so the
            // final body is Base64 of text that itself holds Base64.
            lines
                << u"vmess://"_s
                       + base64(
                           uR"({"v":"2","ps":"Germany )"_s + n + uR"(","add":")"_s + host
                           + uR"(","port":"443","id":"0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3","aid":"0","net":"ws",)"
                             uR"("type":"none","host":"cdn.example.com","path":"/ws","tls":"tls","sni":"cdn.example.com"})"_s);
            break;
        case 2:
            lines << u"trojan://s3cr3t-pass@"_s + host + u":443?security=tls&sni="_s + host
                         + u"&type=grpc&serviceName=gun#T%20"_s + n;
            break;
        case 3:
            lines << u"ss://"_s + base64(u"chacha20-ietf-poly1305:Zm9vYmFyYmF6cXV4"_s) + u"@"_s + host
                         + u":8388#SS%20"_s + n;
            break;
        case 4:
            lines << u"hy2://hy-pass@"_s + host + u":8443?obfs=salamander&obfs-password=x&sni="_s + host + u"#H%20"_s
                         + n;
            break;
        default:
            lines << u"tuic://0b9a3c55-6f1e-4f7a-9d2c-7e41c0a1b2c3:pw@"_s + host
                         + u":443?congestion_control=bbr&alpn=h3&sni="_s + host + u"#TU%20"_s + n;
            break;
        }
    }
    // The joined lines are encoded once more, so the whole body is a single Base64 block.
    return base64(lines.join(u'\n'));
}

// Built once per process, so neither benchmark's timing includes building the body, and both
// measure the same text.
const QString& body()
{
    static const QString block = subscriptionBody(10'000);
    return block;
}

void BM_FromAllKeys(benchmark::State& state)
{
    // Every profile gets this same origin.
    const norv::ProfileOrigin origin{QDateTime(QDate(2030, 1, 1), QTime(0, 0)), u"s1a47e90b3"_s,
                                     u"https://sub.example/s/token"_s};
    const QString& block = body();
    for (auto _ : state) {
        const auto profiles = norv::ProfileFactory::fromAllKeys(block, origin);
        // The count holds only if each of the 10,000 lines, across all six shapes, yields exactly
        // one profile.
        if (profiles.size() != 10'000)
            state.SkipWithError("not every link built a profile");
        benchmark::DoNotOptimize(profiles.data());
    }
    state.counters["target_ms"] = 40;
}
BENCHMARK(BM_FromAllKeys)->Unit(benchmark::kMillisecond);

// The floor: decode the block, split the lines, parse each as a URL.
void BM_Baseline_DecodeSplitParse(benchmark::State& state)
{
    const QString& block = body();
    for (auto _ : state) {
        // Base64 text is ASCII, so toLatin1 loses nothing.
        const QString text = QString::fromUtf8(QByteArray::fromBase64(block.toLatin1()));
        qsizetype valid = 0;
        // tokenize yields views without copying; each line is copied into a QString only for QUrl.
        for (QStringView line : QStringView(text).tokenize(u'\n'))
            valid += QUrl(line.toString()).isValid();
        // Summing the validity results and passing the sum to DoNotOptimize keeps the parse loop
        // from being optimised away.
        benchmark::DoNotOptimize(valid);
    }
}
BENCHMARK(BM_Baseline_DecodeSplitParse)->Unit(benchmark::kMillisecond);

} // namespace
