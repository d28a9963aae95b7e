// Keeps the layout library non-empty while it has no other source.
namespace main_form_anchor {
int anchor = 0;
}
