#include "base/sha256.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define JZ_SHA256_X86 1
#endif

namespace jz {
namespace {

alignas(16) constexpr quint32 kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr quint32 kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr quint32 Rotr(quint32 x, int n) { return (x >> n) | (x << (32 - n)); }

quint32 LoadBigEndian(const uchar* p) {
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void CompressPortable(quint32* state, const uchar* blocks, qsizetype count) {
  for (; count > 0; --count, blocks += 64) {
    quint32 w[64];
    for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian(blocks + 4 * t);
    for (int t = 16; t < 64; ++t) {
      const quint32 s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const quint32 s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    quint32 a = state[0], b = state[1], c = state[2], d = state[3];
    quint32 e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
      const quint32 t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[t] + w[t];
      const quint32 t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#ifdef JZ_SHA256_X86

// sha256rnds2 works on the state split as ABEF and CDGH (A in the top lane)
// and does two rounds with the message-plus-constant words in the low two
// lanes of its third operand; sha256msg1/msg2 extend the message schedule
// four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressShaNi(quint32* state, const uchar* blocks,
                                                                qsizetype count) {
  // Each 32-bit word of the block is big-endian.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bll, 0x0405060700010203ll);

  // a b c d / e f g h  ->  ABEF / CDGH.
  __m128i abcd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i efgh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  abcd = _mm_shuffle_epi32(abcd, 0xB1);                   // c d a b (top lane first)
  efgh = _mm_shuffle_epi32(efgh, 0x1B);                   // e f g h (top lane first)
  __m128i abef = _mm_alignr_epi8(abcd, efgh, 8);          // a b e f
  __m128i cdgh = _mm_blend_epi16(efgh, abcd, 0xF0);       // c d g h

  for (; count > 0; --count, blocks += 64) {
    const __m128i savedAbef = abef;
    const __m128i savedCdgh = cdgh;
    __m128i w[4];
    for (int i = 0; i < 4; ++i)
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byteSwap);

#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
      if (i >= 4) {
        // W[t..t+3] from W[t-16..t-13], W[t-12], W[t-7..t-4] and W[t-2..t-1];
        // w[i & 3] holds W[t-16..t-13] and is replaced by the new words.
        __m128i next = _mm_sha256msg1_epu32(w[i & 3], w[(i + 1) & 3]);
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[(i + 3) & 3], w[(i + 2) & 3], 4));
        w[i & 3] = _mm_sha256msg2_epu32(next, w[(i + 3) & 3]);
      }
      __m128i wk = _mm_add_epi32(w[i & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * i)));
      // After two rounds the old ABEF is the new CDGH, so the halves swap roles.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
      wk = _mm_shuffle_epi32(wk, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
    }

    abef = _mm_add_epi32(abef, savedAbef);
    cdgh = _mm_add_epi32(cdgh, savedCdgh);
  }

  // ABEF / CDGH  ->  a b c d / e f g h.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);  // f e b a (top lane first)
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);  // d c h g (top lane first)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

bool CpuHasShaInstructions() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool sha = (ebx & bit_SHA) != 0;
  return ssse3 && sse41 && sha;
}

#endif

bool HasShaInstructions() {
#ifdef JZ_SHA256_X86
  static const bool has = CpuHasShaInstructions();
  return has;
#else
  return false;
#endif
}

}  // namespace

TSha256::TSha256(TSha256Path path) : compress_(CompressPortable) {
#ifdef JZ_SHA256_X86
  if (path == TSha256Path::Fastest && HasShaInstructions()) compress_ = CompressShaNi;
#else
  Q_UNUSED(path);
#endif
  std::memcpy(state_, kInitialState, sizeof state_);
}

bool TSha256::UsesShaInstructions() { return HasShaInstructions(); }

void TSha256::Add(QByteArrayView bytes) {
  if (bytes.isEmpty()) return;
  const uchar* data = reinterpret_cast<const uchar*>(bytes.data());
  qsizetype size = bytes.size();
  length_ += quint64(size);
  if (buffered_ > 0) {
    const qsizetype take = qMin(size, qsizetype(sizeof buffer_) - buffered_);
    std::memcpy(buffer_ + buffered_, data, size_t(take));
    buffered_ += take;
    data += take;
    size -= take;
    if (buffered_ < qsizetype(sizeof buffer_)) return;
    compress_(state_, buffer_, 1);
    buffered_ = 0;
  }
  if (size >= 64) {
    compress_(state_, data, size / 64);
    data += size / 64 * 64;
    size %= 64;
  }
  if (size > 0) {
    std::memcpy(buffer_, data, size_t(size));
    buffered_ = size;
  }
}

QByteArray TSha256::Result() const {
  // The padding: 0x80, zeros up to 56 bytes into a block, the bit length.
  uchar tail[128] = {};
  std::memcpy(tail, buffer_, size_t(buffered_));
  tail[buffered_] = 0x80;
  const qsizetype tailSize = buffered_ < 56 ? 64 : 128;
  const quint64 bits = length_ * 8;
  for (int i = 0; i < 8; ++i) tail[tailSize - 1 - i] = uchar(bits >> (8 * i));
  quint32 state[8];
  std::memcpy(state, state_, sizeof state);
  compress_(state, tail, tailSize / 64);

  QByteArray digest(32, Qt::Uninitialized);
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = char(state[i] >> 24);
    digest[4 * i + 1] = char(state[i] >> 16);
    digest[4 * i + 2] = char(state[i] >> 8);
    digest[4 * i + 3] = char(state[i]);
  }
  return digest;
}

QByteArray Sha256(QByteArrayView bytes) {
  TSha256 hash;
  hash.Add(bytes);
  return hash.Result();
}

}  // namespace jz
