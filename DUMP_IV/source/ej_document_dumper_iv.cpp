#include "DUMP_IV/source/ej_document_dumper_iv.h"

namespace journal {

template class EJDocumentDumperGen34Body<EJTraitsIV>;

}  // namespace journal
