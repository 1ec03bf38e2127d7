/*
 * Explicitly instantiates Derived for eight pixel classes, so the code of their members is
 * generated in this translation unit.
 */
#include "pixelfamily/derived.h"

namespace pixelfamily {

template class Derived<T8BitBinaryImage>;
template class Derived<T8BitGreyImage>;
template class Derived<T12BitImage>;
template class Derived<T16BitImage>;
template class Derived<T32BitGreyImage>;
template class Derived<T24BitColourImage>;
template class Derived<T32BitFloatImage>;
template class Derived<T64BitFloatImage>;

} // namespace pixelfamily
