// Keeps the application library non-empty while it has no other source.
namespace appcore_anchor {
int anchor = 0;
}
