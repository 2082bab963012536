namespace kami {}
