// Anchor for the test support library; the helpers are header-only or in sibling files.
namespace jz::test {
int kSupportAnchor = 0;
}
