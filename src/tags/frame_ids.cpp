#include "tags/frame_ids.h"

namespace jz {

// Row numbers are part of the library's interface: never reorder.
const std::array<TID3v2FrameDescriptionData, kFrameDescriptionCount> FrameDescriptions = {{
    {{"XXX", "XXXX", "XXXX"}, "Unknown/experimental Frame"},  // 0
    {{"XMP", "XMP3", "XMP3"}, "TagForge experimental Frame"},  // 1
    {{"TP1", "TPE1", "TPE1"}, "Lead performer(s)/Soloist(s)"},  // 2
    {{"TT2", "TIT2", "TIT2"}, "Title/songname/content description"},  // 3
    {{"TAL", "TALB", "TALB"}, "Album/Movie/Show title"},  // 4
    {{"TYE", "TYER", "TDRC"}, "Year"},  // 5
    {{"TCO", "TCON", "TCON"}, "Content type"},  // 6
    {{"TRK", "TRCK", "TRCK"}, "Track number/Position in set"},  // 7
    {{"TCM", "TCOM", "TCOM"}, "Composer"},  // 8
    {{"TOA", "TOPE", "TOPE"}, "Original artist(s)/performer(s)"},  // 9
    {{"TCR", "TCOP", "TCOP"}, "Copyright message"},  // 10
    {{"TEN", "TENC", "TENC"}, "Encoded by"},  // 11
    {{"TLA", "TLAN", "TLAN"}, "Language(s)"},  // 12
    {{"TSS", "TSSE", "TSSE"}, "Software/Hardware and settings used for encoding"},  // 13
    {{"TMT", "TMED", "TMED"}, "Media type"},  // 14
    {{"TLE", "TLEN", "TLEN"}, "Length"},  // 15
    {{"TPB", "TPUB", "TPUB"}, "Publisher"},  // 16
    {{"TOF", "TOFN", "TOFN"}, "Original filename"},  // 17
    {{"TOL", "TOLY", "TOLY"}, "Original lyricist(s)/text writer(s)"},  // 18
    {{"TOR", "TORY", "TDOR"}, "Original release year"},  // 19
    {{"TOT", "TOAL", "TOAL"}, "Original album/movie/show title"},  // 20
    {{"TBP", "TBPM", "TBPM"}, "BPM (beats per minute)"},  // 21
    {{"TDY", "TDLY", "TDLY"}, "Playlist delay"},  // 22
    {{"TFT", "TFLT", "TFLT"}, "File type"},  // 23
    {{"TKE", "TKEY", "TKEY"}, "Initial key"},  // 24
    {{"TP2", "TPE2", "TPE2"}, "Band/orchestra/accompaniment"},  // 25
    {{"TP3", "TPE3", "TPE3"}, "Conductor/performer refinement"},  // 26
    {{"TP4", "TPE4", "TPE4"}, "Interpreted, remixed, or otherwise modified by"},  // 27
    {{"TPA", "TPOS", "TPOS"}, "Part of a set"},  // 28
    {{"TRC", "TSRC", "TSRC"}, "ISRC (international standard recording code)"},  // 29
    {{"TT1", "TIT1", "TIT1"}, "Content group description"},  // 30
    {{"TT3", "TIT3", "TIT3"}, "Subtitle/Description refinement"},  // 31
    {{"TXT", "TEXT", "TEXT"}, "Lyricist/Text writer"},  // 32
    {{"---", "TOWN", "TOWN"}, "File owner/licensee"},  // 33
    {{"---", "TRSN", "TRSN"}, "Internet radio station name"},  // 34
    {{"---", "TRSO", "TRSO"}, "Internet radio station owner"},  // 35
    {{"---", "----", "TDEN"}, "Encoding time"},  // 36
    {{"---", "----", "TDRC"}, "Recording time"},  // 37
    {{"---", "----", "TDRL"}, "Release time"},  // 38
    {{"---", "----", "TDTG"}, "Tagging time"},  // 39
    {{"---", "----", "TMCL"}, "Musician credits list"},  // 40
    {{"---", "----", "TMOO"}, "Mood"},  // 41
    {{"---", "----", "TPRO"}, "Produced notice"},  // 42
    {{"---", "----", "TSOA"}, "Album sort order"},  // 43
    {{"---", "----", "TSOP"}, "Performer sort order"},  // 44
    {{"---", "----", "TSOT"}, "Title sort order"},  // 45
    {{"---", "----", "TSST"}, "Set subtitle"},  // 46
    {{"TXX", "TXXX", "TXXX"}, "User defined text information frame"},  // 47
    {{"WAF", "WOAF", "WOAF"}, "Official audio file webpage"},  // 48
    {{"WAR", "WOAR", "WOAR"}, "Official artist/performer webpage"},  // 49
    {{"WAS", "WOAS", "WOAS"}, "Official audio source webpage"},  // 50
    {{"WCM", "WCOM", "WCOM"}, "Commercial information"},  // 51
    {{"WCP", "WCOP", "WCOP"}, "Copyright/Legal information"},  // 52
    {{"WPB", "WPUB", "WPUB"}, "Publishers official webpage"},  // 53
    {{"---", "WORS", "WORS"}, "Official Internet radio station homepage"},  // 54
    {{"---", "WPAY", "WPAY"}, "Payment"},  // 55
    {{"PIC", "APIC", "APIC"}, "Attached picture"},  // 56
    {{"ULT", "USLT", "USLT"}, "Unsynchronised lyric/text transcription"},  // 57
    {{"COM", "COMM", "COMM"}, "Comments"},  // 58
    {{"POP", "POPM", "POPM"}, "Popularimeter"},  // 59
    {{"WXX", "WXXX", "WXXX"}, "User defined URL link frame"},  // 60
    {{"BUF", "RBUF", "RBUF"}, "Recommended buffer size"},  // 61
    {{"CNT", "PCNT", "PCNT"}, "Play counter"},  // 62
    {{"CRA", "AENC", "AENC"}, "Audio encryption"},  // 63
    {{"ETC", "ETCO", "ETCO"}, "Event timing codes"},  // 64
    {{"EQU", "EQUA", "EQU2"}, "Equalisation"},  // 65
    {{"GEO", "GEOB", "GEOB"}, "General encapsulated object"},  // 66
    {{"LNK", "LINK", "LINK"}, "Linked information"},  // 67
    {{"MCI", "MCDI", "MCDI"}, "Music CD identifier"},  // 68
    {{"MLL", "MLLT", "MLLT"}, "MPEG location lookup table"},  // 69
    {{"REV", "RVRB", "RVRB"}, "Reverb"},  // 70
    {{"RVA", "RVAD", "RVA2"}, "Relative volume adjustment"},  // 71
    {{"SLT", "SYLT", "SYLT"}, "Synchronised lyric/text"},  // 72
    {{"STC", "SYTC", "SYTC"}, "Synchronised tempo codes"},  // 73
    {{"UFI", "UFID", "UFID"}, "Unique file identifier"},  // 74
    {{"---", "COMR", "COMR"}, "Commercial frame"},  // 75
    {{"---", "ENCR", "ENCR"}, "Encryption method registration"},  // 76
    {{"---", "GRID", "GRID"}, "Group identification registration"},  // 77
    {{"---", "OWNE", "OWNE"}, "Ownership frame"},  // 78
    {{"PRV", "PRIV", "PRIV"}, "Private frame"},  // 79
    {{"---", "POSS", "POSS"}, "Position synchronisation frame"},  // 80
    {{"---", "USER", "USER"}, "Terms of use"},  // 81
    {{"---", "----", "ASPI"}, "Audio seek point index"},  // 82
    {{"---", "----", "SEEK"}, "Seek frame"},  // 83
    {{"---", "----", "SIGN"}, "Signature frame"},  // 84
    {{"IPL", "IPLS", "TIPL"}, "Involved people list"},  // 85
    {{"CRM", "----", "----"}, "Encrypted meta frame"},  // 86
    {{"TRD", "TRDA", "----"}, "Recording dates"},  // 87
    {{"TDA", "TDAT", "----"}, "Date"},  // 88
    {{"TIM", "TIME", "----"}, "Time"},  // 89
    {{"TSI", "TSIZ", "----"}, "Size"},  // 90
}};

}  // namespace jz
