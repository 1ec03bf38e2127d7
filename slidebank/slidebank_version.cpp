// Anchors slidebank's libraries, which are otherwise made only of the
// sources of their folders.
namespace slidebank {
extern const int kBuildAnchor = 1;
}
