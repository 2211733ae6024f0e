#include "DUMP_III/source/ej_document_dumper_iii.h"

namespace journal {

template class EJDocumentDumperGen34Body<EJTraitsIII>;

}  // namespace journal
