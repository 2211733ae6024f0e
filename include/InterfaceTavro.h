/* InterfaceTavro.h: the exported entry points of libInterfaceTavro. */
/* Generated from src/api/exports.tsv by tools/gen_exports.py; do not edit. */
#ifndef INTERFACETAVRO_H
#define INTERFACETAVRO_H

/* Every entry point uses the standard Windows calling convention on 32-bit Windows. */
/* Results. Every entry point returns one of these, unless its declaration's comment says
   what it returns (TAVRO_Sys_Bloquear_Entradas, TAVRO_Serial_Obter_Estado_Com and the
   calls that answer a question, such as TAVRO_Is_Read_Completed):
     0   success;
     1   a failure: an argument the library refused before sending anything ("refused"
         below; its parameter-error word shows in the first four characters of
         TAVRO_Obter_Estado_Impressora, and the day log's "Parameter error" line names the
         argument), a refusal of the printer's own (its return code in
         TAVRO_Obter_Estado_ImpressoraEX, its text from TAVRO_Obter_Mensagem_Erro), or no
         answer; a call of the second command set (TAVRO_DKR_ECF_...) on a printer of
         the native set returns 1 with nothing sent;
     28  a printing error the printer reported (paper, cover), or a long command that
         sent more "still working" frames than TAVRO_Serial_Configura_Comm_Timeout allows.
   docs/BEHAVIOUR.md, "Results and parameter-error words"
   (docs/BEHAVIOUR.md#results-and-parameter-error-words), lists each result and every
   parameter-error word; README.md's "Troubleshooting" tells a refused argument from a
   printer's refusal. */
/* Arguments. Each argument's note in its declaration's comment gives its format, its
   values or its length, and what the library does past them: "cut" (the text sent
   is shortened without a word), "refused" (result 1, nothing sent) or "sent as
   given". Texts are read in the host's code page (Windows-1252 / Latin-1, never
   UTF-8); the printed ones are translated for the printer unless the note says
   otherwise. A null text is refused unless its note says otherwise.
   A text whose note begins "number:", "range:", "count:" or "position:" is read as a
   number: after blanks, its leading digits ("12abc" is 12, "000020" is 20); a text
   without a leading digit, holding a '|' or a minus sign, or with a decimal mark
   between digits ("18,00") is refused, as is a value past the bound its note gives
   (2147483647 where it gives none); a note that says "digits only" takes nothing but
   digits. An amount or a quantity given with its count of decimals is brought to the
   decimals the printer takes: the extra ones are cut, never rounded (a payment of
   "1234" with 3 decimals pays 1.23). */
/* The size given for a buffer that a call fills counts the terminating zero:
   a buffer of that many bytes holds the longest text the call writes there. */
/* Where an argument takes a code, a mode, a flag, a mask or a format, its declaration's
   comment gives the values. docs/BEHAVIOUR.md lists every setting of InterfaceTavro.xml
   ("The settings of InterfaceTavro.xml"); a sample with every setting at its default is
   installed beside this header. examples/data_files.c writes the tax files of a day with
   TAVRO_Obter_Dados_MF_MFD. */
#if defined(_WIN32) && !defined(_WIN64)
#define TAVRO_CALL __stdcall
#else
#define TAVRO_CALL
#endif

#if defined(_WIN32)
#if defined(TAVRO_BUILDING_LIBRARY)
#define TAVRO_API __declspec(dllexport)
#else
#define TAVRO_API __declspec(dllimport)
#endif
#else
#define TAVRO_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Makes every later call open the port at the given speed (bit/s) and port number (0 the USB
   printer) and close it again when the call ends. Arguments: speed 1200, 2400, 4800, 9600,
   19200, 38400, 57600 or 115200 (bit/s; any other fails to open; the USB printer ignores it);
   port 0 the USB printer; n from 1 the serial port COMn: the entry COMn of the folder
   TAVRO_DEVICE_DIR names, else /dev/ttyS(n-1) (taken as a 16-bit number; a port that does not
   exist fails to open); 65535 (or -1) first detects port and speed as TAVRO_Serial_Abrir_PortaAD
   does and keeps what it found. Also exported as TAVRO_Open_Close_Serial_Port_CMD,
   TAVRO_Serial_AbrirFecharPortaCMD. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_Fechar_Porta_CMD(int speed, int port);
TAVRO_API int TAVRO_CALL TAVRO_Open_Close_Serial_Port_CMD(int speed, int port);
TAVRO_API int TAVRO_CALL TAVRO_Serial_AbrirFecharPortaCMD(int speed, int port);

/* Opens the printer connection at the given speed (bit/s) and port number (0 the USB printer)
   and checks that a printer answers. Arguments: speed 1200, 2400, 4800, 9600, 19200, 38400,
   57600 or 115200 (bit/s; any other fails to open; the USB printer ignores it); port 0 the USB
   printer; n from 1 the serial port COMn: the entry COMn of the folder TAVRO_DEVICE_DIR names,
   else /dev/ttyS(n-1) (taken as a 16-bit number; a port that does not exist fails to open); with
   the setting PortAuto on, the saved port and speed are tried first. Also exported as
   TAVRO_Abrir_Porta_Serial, TAVRO_Open_Serial_Port. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_Porta(int speed, int port);
TAVRO_API int TAVRO_CALL TAVRO_Abrir_Porta_Serial(int speed, int port);
TAVRO_API int TAVRO_CALL TAVRO_Open_Serial_Port(int speed, int port);

/* Looks for the printer: the USB printer of the second command set first, then the saved port
   and speed, then at 38400, 115200, 19200, 9600 and 57600 bit/s in turn COM1 to COM8 and the USB
   port 0; on success the speed and port found come back as decimal texts (speedOut 7 bytes,
   portOut 2 bytes; the USB printer of the second command set reports 38400 and 0), are saved and
   the connection stays open; with nothing answering it takes as long as every port that exists
   takes to stay silent. Also exported as TAVRO_Abrir_Porta_SerialAD, TAVRO_Open_Serial_PortAD. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaAD(char* speedOut, char* portOut);
TAVRO_API int TAVRO_CALL TAVRO_Abrir_Porta_SerialAD(char* speedOut, char* portOut);
TAVRO_API int TAVRO_CALL TAVRO_Open_Serial_PortAD(char* speedOut, char* portOut);

/* Quick search for a printer of the first command set: COM1 to COM6, each at 115200 and then
   38400 bit/s; the speed and port found come back as decimal texts (speedOut 7 bytes, portOut 2
   bytes), not saved. Also exported as TAVRO_Abrir_Porta_SerialADEX, TAVRO_Open_Serial_PortADEX. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaADEX(char* speedOut, char* portOut);
TAVRO_API int TAVRO_CALL TAVRO_Abrir_Porta_SerialADEX(char* speedOut, char* portOut);
TAVRO_API int TAVRO_CALL TAVRO_Open_Serial_PortADEX(char* speedOut, char* portOut);

/* Opens the connection on the port and speed that a detection found. Also exported as
   TAVRO_Abrir_Porta_SerialEx, TAVRO_Open_Serial_PortEx. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaEx(void);
TAVRO_API int TAVRO_CALL TAVRO_Abrir_Porta_SerialEx(void);
TAVRO_API int TAVRO_CALL TAVRO_Open_Serial_PortEx(void);

/* Opens the connection on the port and speed that a detection found. Also exported as
   TAVRO_Open_Serial_PortEX. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaEX(void);
TAVRO_API int TAVRO_CALL TAVRO_Open_Serial_PortEX(void);

/* Closes the printer connection; returns 1 when nothing was open or the close failed. Also
   exported as TAVRO_Close_Serial_Port, TAVRO_Fechar_Porta_Serial. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Fechar_Porta(void);
TAVRO_API int TAVRO_CALL TAVRO_Close_Serial_Port(void);
TAVRO_API int TAVRO_CALL TAVRO_Fechar_Porta_Serial(void);

/* Checks the serial line to the printer (modem lines): returns 0 when CTS or DSR is up (always
   with the simplified set-up, and always on the USB printer), 8 when both are down, 25 when no
   port is open, 26 when the lines cannot be read. Also exported as TAVRO_Get_Comm_Status,
   TAVRO_Obter_Status_Comunicacao. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Obter_Estado_Com(void);
TAVRO_API int TAVRO_CALL TAVRO_Get_Comm_Status(void);
TAVRO_API int TAVRO_CALL TAVRO_Obter_Status_Comunicacao(void);

/* Sets the simplified serial configuration from the low byte of the flag; nothing is sent to the
   printer; always returns 0. Arguments: flag 0 in its low byte the full set-up (DTR raised, CTS
   or DSR checked by TAVRO_Serial_Obter_Estado_Com), any other low byte the simplified one (DTR
   left as it is, the lines not checked): 256 reads as 0; applies from the next port opening. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Config_Simplificada(int flag);

/* Mode 1 turns the long-command handling on with four limits, mode 0 turns it off; any other
   mode changes nothing; always returns 0. Arguments: mode 1 on, 0 off (the four limits then read
   as 0), any other value changes nothing; timeout1 with mode 1: how many of the printer's
   interim (still working) frames the first long command after a reduction Z may receive before
   the call gives up with 28; timeout2 the same for a fiscal-memory reading (command 0910);
   timeout3 the same for every other long command (readings, reductions, document closings,
   downloads); timeout4 the same for an item sale (command 0A02); each limit 0 gives up at the
   first interim frame and a negative one never does; not kept past the library's unloading. Also
   exported as TAVRO_Set_Comm_Timeout. */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Configura_Comm_Timeout(int mode, int timeout1, int timeout2, int timeout3, int timeout4);
TAVRO_API int TAVRO_CALL TAVRO_Set_Comm_Timeout(int mode, int timeout1, int timeout2, int timeout3, int timeout4);

/* 1 turns the paper check on, 0 turns it off; any other value changes nothing; always returns 0;
   not saved (on again at the next load). Arguments: flag 1 on, 0 off, any other value changes
   nothing. Also exported as TAVRO_Paper_Control. */
TAVRO_API int TAVRO_CALL TAVRO_Controle_Papel(int flag);
TAVRO_API int TAVRO_CALL TAVRO_Paper_Control(int flag);

/* Reads a value of the registry stand-in only (the settings file that stands in for the Windows
   registry key, never InterfaceTavro.xml) as a number into the caller's buffer (at least 1,025
   bytes) as decimal text; returns 1, the buffer untouched, when the stand-in holds no value of
   that name: with the settings in an InterfaceTavro.xml, ("Log") returns 1 while the XML turns
   the log on, or gives the stand-in's own older value. Arguments: valueName the value's name, as
   the settings name it ("Log", "Path"): any text, ASCII case not minded, null returns 1; a text
   value reads as the number its leading digits give (none gives 0). Also exported as
   TAVRO_Get_Register_Value. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Valor_Registro(const char* valueName, char* valueOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Register_Value(const char* valueName, char* valueOut);

/* Reads a value of the registry stand-in (the settings file that stands in for the Windows
   registry key, not InterfaceTavro.xml) into the caller's buffer (at least 1,025 bytes): value
   type 2 or 3 as a number in decimal text, any other as its text (cut at 1,024 characters);
   returns 1, the buffer untouched, when the stand-in holds no value of that name. Arguments:
   valueName the value's name ("Path"): any text, ASCII case not minded, null returns 1;
   valueType 2 or 3 a number (a text value reads as its leading digits), any other value the text
   (a number as its decimal text). Also exported as TAVRO_Get_Register_ValueEX. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Valor_RegistroEX(const char* valueName, char* valueOut, int valueType);
TAVRO_API int TAVRO_CALL TAVRO_Get_Register_ValueEX(const char* valueName, char* valueOut, int valueType);

/* Turns the signature line of generated files on or off; the setting is saved at once.
   Arguments: enable 0 off, any other value on. Also exported as TAVRO_Config_Enable_EAD. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_EAD(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Config_Enable_EAD(int enable);

/* Stores a decimal text as a number under the given name in the registry stand-in (the settings
   file that stands in for the Windows registry key); the library reads it at its next load only
   when no InterfaceTavro.xml is found; returns 0 also when the stand-in cannot be written (the
   day log, when on, says why). Arguments: valueName the value's name ("Log"): any text, ASCII
   case not minded (a name already there is replaced), null returns 1; value the value: leading
   blanks, a sign and digits are stored as a 32-bit number (held at -2147483648 and 2147483647; a
   text without leading digits stores 0), null returns 1. Also exported as
   TAVRO_Config_Register_Value. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Valor_Registro(const char* valueName, const char* value);
TAVRO_API int TAVRO_CALL TAVRO_Config_Register_Value(const char* valueName, const char* value);

/* Starts the library's day log in the given folder (empty: the data folder) at level 0, 1, 2,
   1000 or 2000 and saves the level. Arguments: folder the log folder: a path that begins with
   '/' (a drive letter and ':' on Windows) is created when missing and used, any other text
   (empty or null included) means the data folder Path; at most 1,023 characters, a longer one
   returns 1 and changes nothing; level 0, 1, 2, 1000 or 2000, the level (1000 and 2000 as 1 and
   2 without the banner lines); any other value returns 1 and changes nothing. Also exported as
   TAVRO_Sys_Log. */
TAVRO_API int TAVRO_CALL TAVRO_Log(const char* folder, int level);
TAVRO_API int TAVRO_CALL TAVRO_Sys_Log(const char* folder, int level);

/* Writes one line of the caller's text into the day log at the current level; always returns 0.
   Arguments: text the text written whole as one log line (null writes nothing). Also exported as
   TAVRO_Log_Line. */
TAVRO_API int TAVRO_CALL TAVRO_LogLine(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Log_Line(const char* text);

/* Turns the segmented copy of the detail-tape memory on or off; the setting is saved at once.
   Arguments: enable 0 off, any other value on. Also exported as TAVRO_MFD_Spread_Download. */
TAVRO_API int TAVRO_CALL TAVRO_Download_Segmentado_MFD(int enable);
TAVRO_API int TAVRO_CALL TAVRO_MFD_Spread_Download(int enable);

/* Turns the segmented copy of the detail-tape memory on or off; the setting is saved at once.
   Arguments: enable 0 off, any other value on. Also exported as TAVRO_ConfigDownloadSegmentMFD,
   TAVRO_Config_MFD_Spread_Download. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Download_Segmentado_MFD(int enable);
TAVRO_API int TAVRO_CALL TAVRO_ConfigDownloadSegmentMFD(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Config_MFD_Spread_Download(int enable);

/* Adjusts the layout of the segmented detail-tape copy kept on disk. Also exported as
   TAVRO_Config_Ajust_Spread_Binary. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Ajusta_Binario_Segmentado(void);
TAVRO_API int TAVRO_CALL TAVRO_Config_Ajust_Spread_Binary(void);

/* Turns the automatic CAT52 file after each reduction Z on or off; the setting is saved at once.
   Arguments: enable 0 off, any other value on. Also exported as TAVRO_Config_Enable_CAT52_Auto. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_CAT52_Auto(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Config_Enable_CAT52_Auto(int enable);

/* Turns the automatic RJ SSER 16 file on or off (on also turns CAT52 off); the setting is saved
   at once. Arguments: enable 0 off, any other value on. Also exported as
   TAVRO_ConfigHabilitaRJSSER16Auto, TAVRO_Config_Enable_RJSSER16_Auto. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_RJSSER16_Auto(int enable);
TAVRO_API int TAVRO_CALL TAVRO_ConfigHabilitaRJSSER16Auto(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Config_Enable_RJSSER16_Auto(int enable);

/* Turns the Cupom Mania promotional lines on or off; the setting is saved at once. Arguments:
   enable 0 off, any other value on. Also exported as TAVRO_ConfigHabilitaMsgCpomMania,
   TAVRO_Config_Enable_Cupom_Mania_Message. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Mensagem_Cupom_Mania(int enable);
TAVRO_API int TAVRO_CALL TAVRO_ConfigHabilitaMsgCpomMania(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Config_Enable_Cupom_Mania_Message(int enable);

/* Turns the Minas Legal promotional lines on or off; the setting is saved at once. Arguments:
   enable 0 off, any other value on. Also exported as TAVRO_ConfigHabilitaMsgMinasLeg,
   TAVRO_Config_Enable_Minas_Legal_Message. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Mensagem_Minas_Legal(int enable);
TAVRO_API int TAVRO_CALL TAVRO_ConfigHabilitaMsgMinasLeg(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Config_Enable_Minas_Legal_Message(int enable);

/* Turns the automatic PAF-ECF files on or off; the setting is saved at once. Arguments: enable 0
   off, any other value on. Also exported as TAVRO_ConfigHabilitaPAFECFAuto,
   TAVRO_Config_Enable_PAFECF_Auto. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_PAFECF_Auto(int enable);
TAVRO_API int TAVRO_CALL TAVRO_ConfigHabilitaPAFECFAuto(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Config_Enable_PAFECF_Auto(int enable);

/* Turns the automatic SINTEGRA file on or off; the setting is saved at once. Arguments: enable 0
   off, any other value on. Also exported as TAVRO_ConfigHabilitaSintegraAuto,
   TAVRO_Config_Enable_Sintegra_Auto. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Sintegra_Auto(int enable);
TAVRO_API int TAVRO_CALL TAVRO_ConfigHabilitaSintegraAuto(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Config_Enable_Sintegra_Auto(int enable);

/* Turns the CMC7 emulation on or off; the setting is saved at once. Arguments: enable 0 off, any
   other value on. Also exported as TAVROConfigHabilitaEmulaCMC7, TAVRO_Config_Enable_Emul_CMC7. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Emula_CMC7(int enable);
TAVRO_API int TAVRO_CALL TAVROConfigHabilitaEmulaCMC7(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Config_Enable_Emul_CMC7(int enable);

/* Starts the day log in the folder given, used unchanged, at the given level; the level is not
   saved. Arguments: folder the log folder text used unchanged (null as empty); a folder where no
   day file can be made leaves the log where it was; level 0, 1, 2, 1000 or 2000 as TAVRO_Log
   takes it; any other value returns 1 and changes nothing. */
TAVRO_API int TAVRO_CALL TAVRO_OCX_Log(const char* folder, int level);

/* Tells the library the host's window so that it can be repainted during long operations; always
   returns 0. Arguments: windowHandle the host window handle (a pointer-sized handle), stored for
   repaints. Also exported as TAVRO_Informar_Handle_Janela, TAVRO_Set_Window_Handle. */
TAVRO_API int TAVRO_CALL TAVRO_Sys_Informar_Handle_Janela(void* windowHandle);
TAVRO_API int TAVRO_CALL TAVRO_Informar_Handle_Janela(void* windowHandle);
TAVRO_API int TAVRO_CALL TAVRO_Set_Window_Handle(void* windowHandle);

/* Repaints the host window that was given to the library (nothing on Linux); always returns 0.
   Also exported as TAVRO_Atualizar_Janela, TAVRO_Redraw_Window. */
TAVRO_API int TAVRO_CALL TAVRO_Sys_Atualizar_Janela(void);
TAVRO_API int TAVRO_CALL TAVRO_Atualizar_Janela(void);
TAVRO_API int TAVRO_CALL TAVRO_Redraw_Window(void);

/* Waits up to the given number of seconds for a file to appear: returns 0 when it is there, 1
   when the time ran out; optionally blocks keyboard and mouse input meanwhile. Arguments: path
   the path looked for (a file or folder), as given; null returns 1 (parameter error 0101);
   seconds the seconds to wait, checking every moment; 0 or less waits not at all and returns 1
   unless skip is 1; blockInput 1 blocks keyboard and mouse input while waiting (Windows only),
   any other value does not; skip 1 returns 0 at once without looking, any other value waits.
   Also exported as TAVRO_Aguardar_Arquivo, TAVRO_Wait_File. */
TAVRO_API int TAVRO_CALL TAVRO_Sys_Aguardar_Arquivo(const char* path, int seconds, int blockInput, int skip);
TAVRO_API int TAVRO_CALL TAVRO_Aguardar_Arquivo(const char* path, int seconds, int blockInput, int skip);
TAVRO_API int TAVRO_CALL TAVRO_Wait_File(const char* path, int seconds, int blockInput, int skip);

/* Blocks or unblocks keyboard and mouse input; unlike the other calls it returns 1 (non-zero)
   when the system did it and 0 when the system refused; on Linux it does nothing and returns 1.
   Arguments: block 0 unblocks, any other value blocks. Also exported as TAVRO_Block_Input,
   TAVRO_Bloquear_Entradas. */
TAVRO_API int TAVRO_CALL TAVRO_Sys_Bloquear_Entradas(int block);
TAVRO_API int TAVRO_CALL TAVRO_Block_Input(int block);
TAVRO_API int TAVRO_CALL TAVRO_Bloquear_Entradas(int block);

/* Opens a fiscal coupon, with the consumer's data when the mode is not 0. Arguments: customerId
   the consumer's CPF or CNPJ; customerName the consumer's name; addressLine1 the address's first
   line; addressLine2 its second line: the four are read as TAVRO_Fiscal_Dados_Consumidor reads
   them when the consumer's data goes first (1 to 3 below), and not read on the native printer
   otherwise; on a printer of the second command set, unless TAVRO_Fiscal_Dados_Consumidor kept a
   consumer (2) for this opening, the id and the name must be given (null refused, 0101 or 0102)
   and a null address line goes as empty; the id goes without its '.', '-' and '/' and cut to 20
   characters (a '|' in it refused, 0901), the name as given, the first address line cut to 40
   characters followed by the second cut to 39 (a '|' printed as a blank); mode 0 opens without
   the consumer; 1 to 3 first send the consumer's data as TAVRO_Fiscal_Dados_Consumidor does with
   that mode; any other value (4, -1, 256, ...) is refused with nothing sent (parameter error
   0905); a printer of the second command set does not read the mode: it opens the coupon with
   the consumer kept by TAVRO_Fiscal_Dados_Consumidor mode 2, else with these texts. Also
   exported as TAVRO_Abrir_Cupom_Fiscal, TAVRO_Open_Fiscal_Ticket. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Abrir_Cupom(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);
TAVRO_API int TAVRO_CALL TAVRO_Abrir_Cupom_Fiscal(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);
TAVRO_API int TAVRO_CALL TAVRO_Open_Fiscal_Ticket(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);

/* Sends the consumer's identification, name and address (mode 1 to 3) for the current or next
   coupon. Arguments: customerId the consumer's CPF or CNPJ, cut to 20 characters (on a printer
   of the second command set, sent at once (1 or 3), its '.', '-' and '/' are dropped, and more
   than 14 characters left, or a '|', is refused with nothing sent, parameter error 0901);
   customerName the name, cut to 30 characters; addressLine1 the address's first line, cut to 40
   characters; addressLine2 its second line, cut to 39 characters (each text must be given, not
   null, and loses its trailing blanks); mode 1, 2 or 3, the printer's form of the consumer data
   (on a printer of the second command set 2 keeps them for the next coupon or receipt opening, 1
   and 3 print them at once at the coupon's foot); any other value (0, -1, 4, 256) is refused
   with nothing sent (parameter error 0905). Also exported as TAVRO_Enviar_Dados_Usuario,
   TAVRO_Fiscal_Dados_Usuario, TAVRO_Send_Customer_Data. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Dados_Consumidor(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);
TAVRO_API int TAVRO_CALL TAVRO_Enviar_Dados_Usuario(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Dados_Usuario(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);
TAVRO_API int TAVRO_CALL TAVRO_Send_Customer_Data(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);

/* Sells one item on the open fiscal coupon. Arguments: code the item's identification (an EAN,
   the shop's own number): at most 20 characters, longer cut; only ASCII letters and digits are
   kept (on the second command set it goes as given, "7" as "007"; a '|' refuses the call,
   parameter error 0901); description the description, printed: at most 255 characters, longer
   cut; control characters removed; quantity number: the quantity, digits only, at most 18
   (leading zeros not counted); quantityDecimals 0 to 9, how many of the quantity's digits are
   decimals (any other count is refused, parameter error 0904); the quantity is brought to the
   printer's own quantity decimals (3 unless configured): missing ones are added, more are cut
   ("1234" with 4 decimals sells 0.123), and a quantity cut to nothing is refused; the second
   command set takes 2 or 3 as given and brings any other count to 3, and refuses a quantity of
   10,000,000 or more in its units (parameter error 0903); unit the unit, printed: at most 3
   characters, longer cut, blanks removed, none gives "UN" (the second command set sends it as
   given); unitPrice number: the unit price, digits only, at most 18 (leading zeros not counted);
   priceDecimals 0 to 9, how many of the price's digits are decimals (any other count is refused,
   parameter error 0907); the price is brought to the printer's price decimals (2 unless
   configured): more decimals are cut ("1234" with 3 decimals is 1.23) and a price cut to nothing
   is refused; the second command set takes 2 or 3 as given, brings any other count to 2, and
   refuses a price of 100,000,000 or more in its units (0906); taxCode "1800" (a rate in
   hundredths of a percent, four digits: the first row of the printer's table with that rate;
   "0700" for 7%; a rate the table lacks goes as "ZZ", which the printer refuses), "Ta", "Tb",
   ... and "Sa", "Sb", ... (the ICMS or ISSQN rate of that letter in the printer's table, "a" the
   first), "F", "I", "N" (substitution, exempt, not taxed) and their ISSQN forms "FS", "IS",
   "NS"; "FF", "F1", "II", "I1", "NN", "N1" are read as "F", "I" and "N"; "18,00" is refused; any
   other text goes as its first two characters, which the printer refuses unless they name a rate
   ("T1800" goes as "T1", "S0500" as "S0"); on the second command set a '|' after "FS", "IS" or
   "NS" is refused (parameter error 0908); rounding 1 rounds the item total to the cent, any
   other value truncates it; the second command set always truncates. Also exported as
   TAVRO_Sell_Item, TAVRO_Vender_Item. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Vender_Item(const char* code, const char* description, const char* quantity, int quantityDecimals, const char* unit, const char* unitPrice, int priceDecimals, const char* taxCode, int rounding);
TAVRO_API int TAVRO_CALL TAVRO_Sell_Item(const char* code, const char* description, const char* quantity, int quantityDecimals, const char* unit, const char* unitPrice, int priceDecimals, const char* taxCode, int rounding);
TAVRO_API int TAVRO_CALL TAVRO_Vender_Item(const char* code, const char* description, const char* quantity, int quantityDecimals, const char* unit, const char* unitPrice, int priceDecimals, const char* taxCode, int rounding);

/* Sells one item on the open fiscal coupon with the added fields of newer printers. Arguments:
   code the item's identification: at most 20 characters, longer cut (on the second command set
   it goes as given, "7" as "007"; a '|' refuses the call, parameter error 0901); description the
   description, printed: at most 255 characters, longer cut; translated for the native printer,
   sent untranslated with control characters removed on the second command set; quantity number:
   the quantity, digits only, at most 18 (leading zeros not counted), sent with its own decimals
   for the printer to scale; quantityDecimals 0 to 9, how many of the quantity's digits are
   decimals, sent as they are (any other count is refused, parameter error 0904); on the second
   command set 2 or 3 go as given and any other count brings the quantity to 3 decimals, more cut
   ("1234" with 4 is 0.123), and a quantity of 10,000,000 or more in its units is refused
   (parameter error 0903); unit the unit, printed: at most 3 characters, longer cut, blanks
   removed, none gives "UN" (the second command set sends it as given); unitPrice number: the
   unit price, digits only, at most 18, sent with its own decimals; priceDecimals 0 to 9, how
   many of the price's digits are decimals, sent as they are (any other count is refused,
   parameter error 0907); on the second command set 2 or 3 go as given and any other count brings
   the price to 2, more cut ("1234" with 3 is 1.23), and a price of 100,000,000 or more in its
   units is refused (0906); taxCode "1800" (a rate, as TAVRO_Fiscal_Vender_Item), "Ta", "Tb",
   ..., "Sa", "Sb", ..., "F", "I", "N", "FF", "II", "NN" (read as "F", "I", "N"); any other text
   is sent as its first two characters; on the second command set a '|' after "FS", "IS" or "NS"
   is refused (parameter error 0908); mode 1 rounds the item total, any other value truncates it;
   firstFlag 2 rounds the item total (S sent), any other value truncates it (N); on the second
   command set 1 truncates the item total (T), any other value rounds it (A); secondFlag 2 sends
   S in the second added field, any other value N. Also exported as TAVRO_Sell_Item_AD. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Vender_Item_AD(const char* code, const char* description, const char* quantity, int quantityDecimals, const char* unit, const char* unitPrice, int priceDecimals, const char* taxCode, int mode, int firstFlag, int secondFlag);
TAVRO_API int TAVRO_CALL TAVRO_Sell_Item_AD(const char* code, const char* description, const char* quantity, int quantityDecimals, const char* unit, const char* unitPrice, int priceDecimals, const char* taxCode, int mode, int firstFlag, int secondFlag);

/* Sells one item on the open fiscal coupon; a non-zero mark flags the description. Arguments:
   code the item's identification (an EAN, the shop's own number): at most 20 characters, longer
   cut; only ASCII letters and digits are kept (on the second command set it goes as given, "7"
   as "007"; a '|' refuses the call, parameter error 0901); description the description, printed:
   at most 233 characters, longer cut (the mark takes the 233rd); control characters removed;
   quantity number: the quantity, digits only, at most 18 (leading zeros not counted);
   quantityDecimals 0 to 9, how many of the quantity's digits are decimals (any other count is
   refused, parameter error 0904); the quantity is brought to the printer's own quantity decimals
   (3 unless configured): missing ones are added, more are cut ("1234" with 4 decimals sells
   0.123), and a quantity cut to nothing is refused; the second command set takes 2 or 3 as given
   and brings any other count to 3, and refuses a quantity of 10,000,000 or more in its units
   (parameter error 0903); unit the unit, printed: at most 3 characters, longer cut, blanks
   removed, none gives "UN" (the second command set sends it as given); unitPrice number: the
   unit price, digits only, at most 18 (leading zeros not counted); priceDecimals 0 to 9, how
   many of the price's digits are decimals (any other count is refused, parameter error 0907);
   the price is brought to the printer's price decimals (2 unless configured): more decimals are
   cut ("1234" with 3 decimals is 1.23) and a price cut to nothing is refused; the second command
   set takes 2 or 3 as given, brings any other count to 2, and refuses a price of 100,000,000 or
   more in its units (0906); taxCode "1800" (a rate in hundredths of a percent, four digits: the
   first row of the printer's table with that rate; "0700" for 7%; a rate the table lacks goes as
   "ZZ", which the printer refuses), "Ta", "Tb", ... and "Sa", "Sb", ... (the ICMS or ISSQN rate
   of that letter in the printer's table, "a" the first), "F", "I", "N" (substitution, exempt,
   not taxed) and their ISSQN forms "FS", "IS", "NS"; "FF", "F1", "II", "I1", "NN", "N1" are read
   as "F", "I" and "N"; "18,00" is refused; any other text goes as its first two characters,
   which the printer refuses unless they name a rate ("T1800" goes as "T1", "S0500" as "S0"); on
   the second command set a '|' after "FS", "IS" or "NS" is refused (parameter error 0908);
   rounding 1 rounds the item total to the cent, any other value truncates it; the second command
   set always truncates; mark 0 the description as given, any other value marks it (byte 0x7F at
   its end). Also exported as TAVRO_Sell_ItemEX, TAVRO_Vender_ItemEX. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Vender_ItemEX(const char* code, const char* description, const char* quantity, int quantityDecimals, const char* unit, const char* unitPrice, int priceDecimals, const char* taxCode, int rounding, int mark);
TAVRO_API int TAVRO_CALL TAVRO_Sell_ItemEX(const char* code, const char* description, const char* quantity, int quantityDecimals, const char* unit, const char* unitPrice, int priceDecimals, const char* taxCode, int rounding, int mark);
TAVRO_API int TAVRO_CALL TAVRO_Vender_ItemEX(const char* code, const char* description, const char* quantity, int quantityDecimals, const char* unit, const char* unitPrice, int priceDecimals, const char* taxCode, int rounding, int mark);

/* Returns the subtotal of the open fiscal coupon as text, in cents (14 bytes: at most 13
   digits). Also exported as TAVRO_Fiscal_Ticket_SubTotal, TAVRO_SubTotal_Cupom_Fiscal. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Obter_SubTotal(char* subtotalOut);
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Ticket_SubTotal(char* subtotalOut);
TAVRO_API int TAVRO_CALL TAVRO_SubTotal_Cupom_Fiscal(char* subtotalOut);

/* Registers a payment on the open fiscal coupon, with two lines of text. Arguments:
   paymentMethod "01" to "20" (or "1" to "9": the number of a payment method) or the name of one
   as the printer's payment table holds it, at most 15 characters; on the native printer case is
   not minded and a name the table lacks is sent as method "21"; on a printer of the second
   command set the name must match the table's, case and all: "DINHEIRO" is refused where
   "Dinheiro" pays (parameter error 0900 plus the argument's place); amount number: the amount
   paid, digits alone ("12abc", "18,00" and "-5" are refused with nothing sent), with
   amountDecimals decimals; more decimals than the printer takes are cut ("1234" at 3 decimals is
   1.23 at 2), and one that keeps no digit is refused (payment "1234" at 3 decimals pays 1.23);
   amountDecimals 0 to 9, the decimals of amount (any other value is refused with nothing sent,
   parameter error 0903); textLine1 the first text line printed with the payment, cut to 40
   characters (must be given, not null); textLine2 the second line, cut to 40 characters (must be
   given); on a printer of the second command set both go as one text. Also exported as
   TAVRO_Payment_Process, TAVRO_Processo_Pagamento. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Pagamento(const char* paymentMethod, const char* amount, int amountDecimals, const char* textLine1, const char* textLine2);
TAVRO_API int TAVRO_CALL TAVRO_Payment_Process(const char* paymentMethod, const char* amount, int amountDecimals, const char* textLine1, const char* textLine2);
TAVRO_API int TAVRO_CALL TAVRO_Processo_Pagamento(const char* paymentMethod, const char* amount, int amountDecimals, const char* textLine1, const char* textLine2);

/* Gives a discount or surcharge, as a value or a percentage, on the last item sold. Arguments:
   value number: the discount or surcharge, digits only, at most 18 (leading zeros not counted);
   read with valueDecimals decimals and brought to 2: more decimals are cut ("1234" with 3
   decimals is 1.23), a value cut to nothing is refused; a percentage likewise ("1000" with 2
   decimals is 10%); valueDecimals valueDecimals 0 to 9, how many of the value's digits are
   decimals (any other count is refused, parameter error 0902); isDiscount 1 (any value but 0) a
   discount, 0 a surcharge; isPercent 1 (any value but 0) a percentage, 0 an amount. Also
   exported as TAVRO_Desconto_Acrescimo_Item, TAVRO_FiscalDescAcreItem,
   TAVRO_Item_Discount_Increase. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Desconto_Acrescimo_Item(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_Desconto_Acrescimo_Item(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_FiscalDescAcreItem(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_Item_Discount_Increase(const char* value, int valueDecimals, int isDiscount, int isPercent);

/* Gives a discount or surcharge, as a value or a percentage, on the item with the given number.
   Arguments: itemNumber number: the item's number in the coupon, 1 to 4 digits ("0" or "000" the
   last item); any other text, or more digits, is refused; the second command set takes 0 to 999
   and refuses a larger one (parameter error 0901); value number: the discount or surcharge,
   digits only, at most 18 (leading zeros not counted); an amount is read with valueDecimals
   decimals and brought to 2 (more decimals are cut: "1234" with 3 is 1.23), a percentage always
   has 2 ("1000" is 10%); a value cut to nothing is refused; valueDecimals 0 to 9, how many of an
   amount's digits are decimals (any other count is refused, parameter error 0903; not read for a
   percentage); isDiscount 1 (any value but 0) a discount, 0 a surcharge; isPercent 1 (any value
   but 0) a percentage with two decimals, 0 an amount. Also exported as
   TAVRO_FiscalDescAcreItemEX, TAVRO_Item_Discount_IncreaseEX. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Desconto_Acrescimo_ItemEX(const char* itemNumber, const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_FiscalDescAcreItemEX(const char* itemNumber, const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_Item_Discount_IncreaseEX(const char* itemNumber, const char* value, int valueDecimals, int isDiscount, int isPercent);

/* Gives a discount or surcharge, as a value or a percentage, on the coupon subtotal. Arguments:
   value number: the discount or surcharge, digits only, at most 18 (leading zeros not counted);
   read with valueDecimals decimals and brought to 2: more decimals are cut ("1234" with 3
   decimals is 1.23), a value cut to nothing is refused; a percentage likewise ("1000" with 2
   decimals is 10%); valueDecimals valueDecimals 0 to 9, how many of the value's digits are
   decimals (any other count is refused, parameter error 0902); isDiscount 1 (any value but 0) a
   discount, 0 a surcharge; isPercent 1 (any value but 0) a percentage, 0 an amount. Also
   exported as TAVRO_Desconto_Acrescimo_Subtotal, TAVRO_FiscalDescAcreSubtot,
   TAVRO_Ticket_Discount_Increase. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Desconto_Acrescimo_Subtotal(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_Desconto_Acrescimo_Subtotal(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_FiscalDescAcreSubtot(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_Ticket_Discount_Increase(const char* value, int valueDecimals, int isDiscount, int isPercent);

/* Cancels the open or the last fiscal coupon. Also exported as TAVRO_Cancelar_Cupom,
   TAVRO_Void_Ticket. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Cupom(void);
TAVRO_API int TAVRO_CALL TAVRO_Cancelar_Cupom(void);
TAVRO_API int TAVRO_CALL TAVRO_Void_Ticket(void);

/* Cancels the open or the last fiscal coupon, closing it first when needed. Also exported as
   TAVRO_Cancelar_CupomEX, TAVRO_Void_TicketEX. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_CupomEX(void);
TAVRO_API int TAVRO_CALL TAVRO_Cancelar_CupomEX(void);
TAVRO_API int TAVRO_CALL TAVRO_Void_TicketEX(void);

/* Cancels the item with the given number on the open fiscal coupon. Arguments: itemNumber
   number: the item's number in the coupon, 1 to 4 digits ("0" or "000" the last item); any other
   text, or more digits, is refused; the second command set takes 0 to 999 and refuses a larger
   one (parameter error 0901). Also exported as TAVRO_Cancelar_Item, TAVRO_Void_Item. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Item(const char* itemNumber);
TAVRO_API int TAVRO_CALL TAVRO_Cancelar_Item(const char* itemNumber);
TAVRO_API int TAVRO_CALL TAVRO_Void_Item(const char* itemNumber);

/* Cancels the last item sold on the open fiscal coupon. Also exported as
   TAVRO_Cancelar_Ultimo_Item, TAVRO_FiscalCancUltimoItem, TAVRO_Void_Last_Item. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Ultimo_Item(void);
TAVRO_API int TAVRO_CALL TAVRO_Cancelar_Ultimo_Item(void);
TAVRO_API int TAVRO_CALL TAVRO_FiscalCancUltimoItem(void);
TAVRO_API int TAVRO_CALL TAVRO_Void_Last_Item(void);

/* Cancels the discount or surcharge given on the last item. Arguments: isDiscount 1 (any value
   but 0) a discount, 0 a surcharge. Also exported as TAVRO_Cancelar_Desconto_Acrescimo_Item,
   TAVRO_FiscalCancDescAcreItem, TAVRO_Void_Item_Discount_Increase. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_Item(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_Cancelar_Desconto_Acrescimo_Item(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_FiscalCancDescAcreItem(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_Void_Item_Discount_Increase(int isDiscount);

/* Cancels the discount or surcharge given on the item with the given number. Arguments:
   itemNumber number: the item's number in the coupon, 1 to 4 digits, or empty for the last item;
   any other text, or more digits, is refused; the second command set refuses 1,000 and more
   (parameter error 0901); isDiscount 1 (any value but 0) a discount, 0 a surcharge. Also
   exported as TAVRO_FiscalCancDescAcreItemEX, TAVRO_Void_Item_Discount_IncreaseEX. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_ItemEX(const char* itemNumber, int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_FiscalCancDescAcreItemEX(const char* itemNumber, int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_Void_Item_Discount_IncreaseEX(const char* itemNumber, int isDiscount);

/* Cancels the discount or surcharge given on the coupon subtotal. Arguments: isDiscount 1 (any
   value but 0) a discount, 0 a surcharge. Also exported as
   TAVRO_Cancelar_Acrescimo_Desconto_Subtotal, TAVRO_FiscalCancAcreDescSubtot,
   TAVRO_Void_Ticket_Discount_Increase. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Acrescimo_Desconto_Subtotal(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_Cancelar_Acrescimo_Desconto_Subtotal(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_FiscalCancAcreDescSubtot(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_Void_Ticket_Discount_Increase(int isDiscount);

/* Cancels part of the quantity of an item on the open fiscal coupon. Arguments: itemNumber
   number: the item's number in the coupon, 1 to 4 digits ("0" or "000" the last item); any other
   text, or more digits, is refused; the second command set takes 0 to 999 and refuses a larger
   one (parameter error 0901); quantity number: the quantity cancelled, digits only, at most 18
   (leading zeros not counted); read with quantityDecimals decimals and brought to the printer's
   quantity decimals (3 unless configured): more are cut ("1234" with 4 decimals cancels 0.123)
   and a quantity cut to nothing is refused; the second command set refuses 10,000,000 and more
   in its units (0902); quantityDecimals 0 to 9, how many of the quantity's digits are decimals
   (any other count is refused, parameter error 0903). Also exported as
   TAVRO_Cancelar_Item_Parcialmente, TAVRO_FiscalCancItemParcial, TAVRO_Void_Item_Partial. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Cancelar_Item_Parcial(const char* itemNumber, const char* quantity, int quantityDecimals);
TAVRO_API int TAVRO_CALL TAVRO_Cancelar_Item_Parcialmente(const char* itemNumber, const char* quantity, int quantityDecimals);
TAVRO_API int TAVRO_CALL TAVRO_FiscalCancItemParcial(const char* itemNumber, const char* quantity, int quantityDecimals);
TAVRO_API int TAVRO_CALL TAVRO_Void_Item_Partial(const char* itemNumber, const char* quantity, int quantityDecimals);

/* Prints up to eight lines of sale message at the end of the fiscal coupon. Arguments: line1 at
   most 150 characters, longer cut (empty sends an empty field); line2 the same; line3 the same;
   line4 the same; line5 the same; line6 the same; line7 the same; line8 the same; null refused;
   four-character tags <AX> and <DX> turn print attribute X on and off (X one of N, S, L, A, I;
   <AT> all on, <DT> all off); a line armed by TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem
   prints as that barcode; the fourth blank line in a row prints as "."; with the Cupom Mania or
   Minas Legal setting on, their lines follow the last line given when room is left; on the
   second command set the lines are kept, joined, until the coupon closes (36,863 characters in
   all, more cut). Also exported as TAVRO_Imprimir_Mensagem_Venda, TAVRO_Print_Sale_Message. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Imprimir_Mensagem(const char* line1, const char* line2, const char* line3, const char* line4, const char* line5, const char* line6, const char* line7, const char* line8);
TAVRO_API int TAVRO_CALL TAVRO_Imprimir_Mensagem_Venda(const char* line1, const char* line2, const char* line3, const char* line4, const char* line5, const char* line6, const char* line7, const char* line8);
TAVRO_API int TAVRO_CALL TAVRO_Print_Sale_Message(const char* line1, const char* line2, const char* line3, const char* line4, const char* line5, const char* line6, const char* line7, const char* line8);

/* Prints a sale message text, split into lines, at the end of the fiscal coupon. Arguments: text
   the message text: a new line at each CR, LF or CR LF and after every 56 characters; empty
   lines skipped; the first 8 lines are printed as TAVRO_Fiscal_Imprimir_Mensagem prints them
   (tags <AX> and <DX> included), the rest dropped; on the second command set the text is kept
   until the coupon closes, at most 36,863 characters, longer cut; null refused. Also exported as
   TAVRO_Print_Sale_MessageEX. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Imprimir_MensagemEX(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Print_Sale_MessageEX(const char* text);

/* Makes the given sale-message line (1 to 8) print as a bar code with these settings the next
   time the sale message is printed. Arguments: lineNumber 1 to 8, the sale-message line printed
   as the bar code (any other value is refused with nothing kept, parameter error 0901);
   barcodeType 0 (sent as 'A') or the printer's character code of the bar code's type (65 'A', 66
   'B', ...), sent as one byte; with type 'I' (73) data beginning "[C" has its digits packed in
   pairs; height 1 to 255, the bar code's height, sent as one byte: 0 is refused (0903), since
   its zero byte would end the printed line before the bar code; width 1 to 255, its width, sent
   as one byte: 0 is refused as for the height (0904); hriPosition 0 or a byte the printer reads
   as the place of the human-readable text, sent as it is (0 goes as the character '0');
   barcodeType to hriPosition past 0 to 255 are refused (0902 to 0905); font 0 to 207, sent as
   the character '0' plus the font (any other value is refused, 0906). Also exported as
   TAVRO_Configurar_Codigo_Barras_Mensagem_Venda, TAVRO_FiscalConfigCodBarMensagem,
   TAVRO_Set_Sale_Message_Barcode. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem(int lineNumber, int barcodeType, int height, int width, int hriPosition, int font);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Codigo_Barras_Mensagem_Venda(int lineNumber, int barcodeType, int height, int width, int hriPosition, int font);
TAVRO_API int TAVRO_CALL TAVRO_FiscalConfigCodBarMensagem(int lineNumber, int barcodeType, int height, int width, int hriPosition, int font);
TAVRO_API int TAVRO_CALL TAVRO_Set_Sale_Message_Barcode(int lineNumber, int barcodeType, int height, int width, int hriPosition, int font);

/* Closes the fiscal coupon at once with one cash payment of the subtotal, returned as text in
   cents (14 bytes: at most 13 digits). Also exported as TAVRO_Fechar_Cupom_Rapidamente,
   TAVRO_Quick_Close_Ticket. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Fechar_CupomEx(char* subtotalOut);
TAVRO_API int TAVRO_CALL TAVRO_Fechar_Cupom_Rapidamente(char* subtotalOut);
TAVRO_API int TAVRO_CALL TAVRO_Quick_Close_Ticket(char* subtotalOut);

/* Closes the fiscal coupon at once with one cash payment of the subtotal, returned as text in
   cents (14 bytes: at most 13 digits). Also exported as TAVRO_Quick_Close_TicketEX. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Fechar_CupomEX(char* subtotalOut);
TAVRO_API int TAVRO_CALL TAVRO_Quick_Close_TicketEX(char* subtotalOut);

/* Closes the fiscal coupon after its payments. Arguments: firstFlag 0 or 1 (any value but 0 is
   1) and secondFlag 0 or 1 choose the closing form sent: 0 and 0 the plain closing, 1 and 0 the
   form 0001, 0 and 1 the form 000C, 1 and 1 the form 000D; on the second command set they go as
   the closing's two fields (secondFlag first, as 0 or 1); secondFlag 0 or any other value, as
   firstFlag says. Also exported as TAVRO_Close_Ticket, TAVRO_Fechar_Cupom. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Fechar_Cupom(int firstFlag, int secondFlag);
TAVRO_API int TAVRO_CALL TAVRO_Close_Ticket(int firstFlag, int secondFlag);
TAVRO_API int TAVRO_CALL TAVRO_Fechar_Cupom(int firstFlag, int secondFlag);

/* Sends the two application message lines printed on the coupon. Arguments: line1 line 1: at
   most 42 characters, longer cut; line2 line 2: the same; null refused; on the second command
   set the two lines become the printer's application message, printed with every coupon (line 1
   filled to 57 columns when line 2 follows; two empty lines change nothing). Also exported as
   TAVRO_Enviar_Mensagem_Aplicacao, TAVRO_Send_Application_Messages. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscal_Mensagem_Aplicacao(const char* line1, const char* line2);
TAVRO_API int TAVRO_CALL TAVRO_Enviar_Mensagem_Aplicacao(const char* line1, const char* line2);
TAVRO_API int TAVRO_CALL TAVRO_Send_Application_Messages(const char* line1, const char* line2);

/* Sends the two application message lines printed on the coupon. Arguments: line1 line 1: at
   most 42 characters, longer cut; line2 line 2: the same; null refused; on the second command
   set the two lines become the printer's application message, printed with every coupon (line 1
   filled to 57 columns when line 2 follows; two empty lines change nothing). Also exported as
   TAVRO_Config_Application_Messages. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Mensagem_Aplicacao(const char* line1, const char* line2);
TAVRO_API int TAVRO_CALL TAVRO_Config_Application_Messages(const char* line1, const char* line2);

/* Keeps two application message lines that are printed at every coupon close; two empty lines
   stop it. Arguments: line1 line 1: at most 42 characters, longer cut, shorter filled with
   blanks; line2 line 2: the same; null refused; both empty stop the lines; kept until the
   library is unloaded; on the second command set the lines are configured on the printer at
   once, as TAVRO_Config_Mensagem_Aplicacao does. Also exported as TAVRO_ConfigMsgAplicacaoAuto,
   TAVRO_Config_Application_Messages_Auto. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Mensagem_Aplicacao_Auto(const char* line1, const char* line2);
TAVRO_API int TAVRO_CALL TAVRO_ConfigMsgAplicacaoAuto(const char* line1, const char* line2);
TAVRO_API int TAVRO_CALL TAVRO_Config_Application_Messages_Auto(const char* line1, const char* line2);

/* Opens a non-fiscal receipt, with the consumer's data when the mode is not 0. Arguments:
   customerId the consumer's CPF or CNPJ; customerName the consumer's name; addressLine1 the
   address's first line; addressLine2 its second line: the four are read as
   TAVRO_Fiscal_Dados_Consumidor reads them when the consumer's data goes first (1 to 3 below),
   and not read on the native printer otherwise; on a printer of the second command set, unless
   TAVRO_Fiscal_Dados_Consumidor kept a consumer (2) for this opening, the id and the name must
   be given (null refused, 0101 or 0102) and a null address line goes as empty; the id goes
   without its '.', '-' and '/' and cut to 20 characters (a '|' in it refused, 0901), the name as
   given, the first address line cut to 40 characters followed by the second cut to 39 (a '|'
   printed as a blank); mode 0 opens without the consumer; 1 to 3 first send the consumer's data
   as TAVRO_Fiscal_Dados_Consumidor does with that mode; any other value (4, -1, 256, ...) is
   refused with nothing sent (parameter error 0905); a printer of the second command set does not
   read the mode: it opens the receipt with the consumer kept by TAVRO_Fiscal_Dados_Consumidor
   mode 2, else with these texts. Also exported as TAVRO_NFiscalAbrirComprovante,
   TAVRO_NonFiscal_Open_Ticket. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Abrir_Comprovante(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalAbrirComprovante(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Open_Ticket(const char* customerId, const char* customerName, const char* addressLine1, const char* addressLine2, int mode);

/* Registers an amount on a non-fiscal totaliser in the open receipt. Arguments: totalizer
   number: the non-fiscal totaliser's number ("01" to "30" as the printer's table numbers them),
   sent as its leading digits ("001" as "001"); the second command set refuses 100 and more
   (parameter error 0901); amount number: the amount, digits only, at most 18 (leading zeros not
   counted); read with amountDecimals decimals and brought to 2: missing ones added, more cut
   ("1234" with 3 decimals is 1.23), an amount cut to nothing refused; more than 15 digits after
   that refused; amountDecimals 0 to 9, how many of the amount's digits are decimals (any other
   count is refused, parameter error 0903). Also exported as TAVRO_NonFiscal_Sell_Item. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Vender_Item(const char* totalizer, const char* amount, int amountDecimals);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Sell_Item(const char* totalizer, const char* amount, int amountDecimals);

/* Returns the subtotal of the open non-fiscal receipt as text, in cents (14 bytes: at most 13
   digits). Also exported as TAVRO_NonFiscal_Subtotal. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Obter_SubTotal(char* subtotalOut);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Subtotal(char* subtotalOut);

/* Gives a discount or surcharge on the last item of the non-fiscal receipt. Arguments: value
   number: the discount or surcharge, digits only, at most 18 (leading zeros not counted); read
   with valueDecimals decimals and brought to 2: more decimals cut ("1234" with 3 is 1.23), a
   value cut to nothing refused; a percentage likewise ("1000" with 2 decimals is 10%);
   valueDecimals 0 to 9, how many of the value's digits are decimals (any other count is refused,
   parameter error 0902); isDiscount 1 (any value but 0) a discount, 0 a surcharge; isPercent 1
   (any value but 0) a percentage, 0 an amount. Also exported as TAVRO_NFiscalDescAcreItem,
   TAVRO_NonFiscal_Item_Discount_Increase. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Desconto_Acrescimo_Item(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalDescAcreItem(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Item_Discount_Increase(const char* value, int valueDecimals, int isDiscount, int isPercent);

/* Gives a discount or surcharge on the given item of the non-fiscal receipt. Arguments:
   itemNumber number: the item's number in the receipt, 1 to 4 digits ("0" the last item); any
   other text, or more digits, is refused; the second command set refuses 1,000 and more
   (parameter error 0901); value number: the discount or surcharge, digits only, at most 18
   (leading zeros not counted); an amount is read with valueDecimals decimals and brought to 2
   (more decimals cut: "1234" with 3 is 1.23), a percentage always has 2 ("1000" is 10%); a value
   cut to nothing refused; valueDecimals 0 to 9, how many of an amount's digits are decimals (any
   other count is refused, parameter error 0903; not read for a percentage); isDiscount 1 (any
   value but 0) a discount, 0 a surcharge; isPercent 1 (any value but 0) a percentage with two
   decimals, 0 an amount. Also exported as TAVRO_NFiscalDescAcreItemEX,
   TAVRO_NonFiscal_Item_Discount_IncreaseEX. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX(const char* itemNumber, const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalDescAcreItemEX(const char* itemNumber, const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Item_Discount_IncreaseEX(const char* itemNumber, const char* value, int valueDecimals, int isDiscount, int isPercent);

/* Gives a discount or surcharge on the subtotal of the non-fiscal receipt. Arguments: value
   number: the discount or surcharge, digits only, at most 18 (leading zeros not counted); read
   with valueDecimals decimals and brought to 2: more decimals cut ("1234" with 3 is 1.23), a
   value cut to nothing refused; a percentage likewise ("1000" with 2 decimals is 10%);
   valueDecimals 0 to 9, how many of the value's digits are decimals (any other count is refused,
   parameter error 0902); isDiscount 1 (any value but 0) a discount, 0 a surcharge; isPercent 1
   (any value but 0) a percentage, 0 an amount. Also exported as TAVRO_NFiscalDescAcreSubtotal,
   TAVRO_NonFiscal_Ticket_Discount_Increase. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalDescAcreSubtotal(const char* value, int valueDecimals, int isDiscount, int isPercent);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Ticket_Discount_Increase(const char* value, int valueDecimals, int isDiscount, int isPercent);

/* Registers a payment on the open non-fiscal receipt, with two lines of text. Arguments:
   paymentMethod "01" to "20" (or "1" to "9"): a payment method's number, sent as given; any
   other text names a method as the printer's payment table holds it ("Dinheiro"): its first 15
   characters are compared, ASCII case not minded, and a name the table lacks goes as "21", which
   the printer refuses; empty or null refused; on the second command set a text of 1 or 2
   characters is read as the method's number (past 99 refused) and a longer one must equal a name
   of the printer's table whole, case and all ("DINHEIRO" is refused, parameter error 0900 plus
   the argument's place, where "Dinheiro" pays); amount number: the amount, digits only, at most
   18 (leading zeros not counted); read with amountDecimals decimals and brought to 2: missing
   ones added, more cut ("1234" with 3 decimals is 1.23), an amount cut to nothing refused;
   amountDecimals 0 to 9, how many of the amount's digits are decimals (any other count is
   refused, parameter error 0903); textLine1 line 1 printed under the payment: at most 40
   characters, longer cut; null refused; textLine2 line 2: the same; on the second command set
   the two lines go joined, whole. Also exported as TAVRO_NaoFiscal_Processo_Pagamento,
   TAVRO_NonFiscal_Payment_Process. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Pagamento(const char* paymentMethod, const char* amount, int amountDecimals, const char* textLine1, const char* textLine2);
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Processo_Pagamento(const char* paymentMethod, const char* amount, int amountDecimals, const char* textLine1, const char* textLine2);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Payment_Process(const char* paymentMethod, const char* amount, int amountDecimals, const char* textLine1, const char* textLine2);

/* Cancels the item with the given number on the open non-fiscal receipt. Arguments: itemNumber
   number: the item's number in the receipt, 1 to 4 digits ("0" the last item); any other text,
   or more digits, is refused; the second command set refuses 1,000 and more (parameter error
   0901). Also exported as TAVRO_NonFiscal_Void_Item. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Item(const char* itemNumber);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Void_Item(const char* itemNumber);

/* Cancels the last item of the open non-fiscal receipt. Also exported as
   TAVRO_NFiscalCancUltimoItem, TAVRO_NonFiscal_Void_Last_Item. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Ultimo_Item(void);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalCancUltimoItem(void);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Void_Last_Item(void);

/* Cancels the discount or surcharge on the last item of the non-fiscal receipt. Arguments:
   isDiscount 1 (any value but 0) a discount, 0 a surcharge. Also exported as
   TAVRO_NFiscalCancDescAcreItem, TAVRO_NonFiscal_Void_Item_Discount_Increase. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Item(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalCancDescAcreItem(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Void_Item_Discount_Increase(int isDiscount);

/* Cancels the discount or surcharge on the given item of the non-fiscal receipt. Arguments:
   itemNumber number: the item's number in the receipt, 1 to 4 digits, or empty for the last
   item; any other text, or more digits, is refused; the second command set refuses 1,000 and
   more (parameter error 0901); isDiscount 1 (any value but 0) a discount, 0 a surcharge. Also
   exported as TAVRO_NFiscalCancDescAcreItemEX, TAVRO_NonFiscal_Void_Item_Discount_IncreaseEX. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_ItemEX(const char* itemNumber, int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalCancDescAcreItemEX(const char* itemNumber, int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Void_Item_Discount_IncreaseEX(const char* itemNumber, int isDiscount);

/* Cancels the discount or surcharge on the subtotal of the non-fiscal receipt. Arguments:
   isDiscount 1 (any value but 0) a discount, 0 a surcharge. Also exported as
   TAVRO_NFiscalCancDescAcreSubtot, TAVRO_NonFiscal_Void_Ticket_Discount_Increase. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_Subtotal(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalCancDescAcreSubtot(int isDiscount);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Void_Ticket_Discount_Increase(int isDiscount);

/* Cancels the open or the last non-fiscal receipt. Also exported as
   TAVRO_NFiscalCancComprovante, TAVRO_NonFiscal_Void_Ticket. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Comprovante(void);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalCancComprovante(void);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Void_Ticket(void);

/* Cancels the open or the last non-fiscal receipt, closing it first when needed. Also exported
   as TAVRO_NFiscalCancComprovanteEX, TAVRO_NonFiscal_Void_TicketEX. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_ComprovanteEX(void);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalCancComprovanteEX(void);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Void_TicketEX(void);

/* Closes the non-fiscal receipt, cutting the paper when asked. Arguments: cutPaper 1 (any value
   but 0) cuts the paper after the document, 0 does not. Also exported as
   TAVRO_NFiscalFecharComprovante, TAVRO_NonFiscal_Close_Ticket. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Fechar_Comprovante(int cutPaper);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalFecharComprovante(int cutPaper);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Close_Ticket(int cutPaper);

/* Opens a card voucher (CCD) for a payment of the last coupon. Arguments: paymentMethod "01" to
   "20" (or "1" to "9"): a payment method's number, sent as given; any other text names a method
   as the printer's payment table holds it ("Dinheiro"): its first 15 characters are compared,
   ASCII case not minded, and a name the table lacks goes as "21", which the printer refuses;
   empty or null refused; on the second command set a text of 1 or 2 characters is read as the
   method's number (past 99 refused) and a longer one must equal a name of the printer's table
   whole, case and all ("DINHEIRO" is refused, parameter error 0900 plus the argument's place,
   where "Dinheiro" pays); amount number: the amount, digits only, at most 18 (leading zeros not
   counted); read with amountDecimals decimals and brought to 2: missing ones added, more cut
   ("1234" with 3 decimals is 1.23), an amount cut to nothing refused (not sent on the second
   command set); amountDecimals 0 to 9, how many of the amount's digits are decimals (any other
   count is refused, parameter error 0903); installments count: the instalments, sent as their
   leading digits; empty or null sends an empty field (0 on the second command set, which refuses
   100 and more, parameter error 0904). Also exported as
   TAVRO_NonFiscal_Open_Credit_Debit_Ticket. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Abrir_CCD(const char* paymentMethod, const char* amount, int amountDecimals, const char* installments);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Open_Credit_Debit_Ticket(const char* paymentMethod, const char* amount, int amountDecimals, const char* installments);

/* Opens the management report with the given number. Arguments: reportNumber number: the
   managerial report's number as the printer's table numbers it, sent as its leading digits
   ("001" as "001"); null refused; the second command set refuses 31 and more (parameter error
   0901). Also exported as TAVRO_NFiscalAbrirRelatGerenc, TAVRO_NonFiscal_Open_Manager_Report. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial(const char* reportNumber);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalAbrirRelatGerenc(const char* reportNumber);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Open_Manager_Report(const char* reportNumber);

/* Prints one line of text in the open card voucher or management report. Arguments: text the
   line: at most 150 characters, longer cut; tags <AX> and <DX> turn print attribute X on and off
   (X one of N, S, L, A, I; <AT> all on, <DT> all off); empty prints an empty line; null refused;
   on printers below firmware 298 the 20th blank line in a row prints as ".". Also exported as
   TAVRO_NonFiscal_Print_Line. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Imprimir_Linha(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Print_Line(const char* text);

/* Prints a text of several lines in the open card voucher or management report. Arguments: text
   the text: a new line at each CR, LF or pair of them and after every 56 characters, printed 15
   lines at a time as TAVRO_NaoFiscal_Imprimir_15Linhas prints them; null prints one empty line;
   the second command set breaks it after 57 characters instead and takes at most 36,863
   characters, longer cut. Also exported as TAVRO_NonFiscal_Print_LineEX. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Imprimir_LinhaEX(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Print_LineEX(const char* text);

/* Prints fifteen lines of text in the open card voucher or management report. Arguments: line1
   at most 56 characters, longer cut (on the second command set each line is sent whole); empty
   prints an empty line; line2 the same; line3 the same; line4 the same; line5 the same; line6
   the same; line7 the same; line8 the same; line9 the same; line10 the same; line11 the same;
   line12 the same; line13 the same; line14 the same; line15 the same; null refused (parameter
   error 0101 whichever line it is); tags <AX> and <DX> turn print attribute X on and off (X one
   of N, S, L, A, I; <AT> all on, <DT> all off). Also exported as TAVRO_NFiscalImprimir15Linhas,
   TAVRO_NonFiscal_Print_15Lines. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Imprimir_15Linhas(const char* line1, const char* line2, const char* line3, const char* line4, const char* line5, const char* line6, const char* line7, const char* line8, const char* line9, const char* line10, const char* line11, const char* line12, const char* line13, const char* line14, const char* line15);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalImprimir15Linhas(const char* line1, const char* line2, const char* line3, const char* line4, const char* line5, const char* line6, const char* line7, const char* line8, const char* line9, const char* line10, const char* line11, const char* line12, const char* line13, const char* line14, const char* line15);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Print_15Lines(const char* line1, const char* line2, const char* line3, const char* line4, const char* line5, const char* line6, const char* line7, const char* line8, const char* line9, const char* line10, const char* line11, const char* line12, const char* line13, const char* line14, const char* line15);

/* Closes the card voucher, cutting the paper when asked. Arguments: cutPaper 1 (any value but 0)
   cuts the paper after the document, 0 does not. Also exported as
   TAVRO_NonFiscal_Close_Credit_Debit_Ticket. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Fechar_CCD(int cutPaper);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Close_Credit_Debit_Ticket(int cutPaper);

/* Closes the management report, cutting the paper when asked. Arguments: cutPaper 1 (any value
   but 0) cuts the paper after the document, 0 does not. Also exported as
   TAVRO_NFiscalFecharRelatGerenc, TAVRO_NonFiscal_Close_Manager_Report. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial(int cutPaper);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalFecharRelatGerenc(int cutPaper);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Close_Manager_Report(int cutPaper);

/* Cancels a card voucher. Arguments: paymentMethod "01" to "20" (or "1" to "9"): a payment
   method's number, sent as given; any other text names a method as the printer's payment table
   holds it ("Dinheiro"): its first 15 characters are compared, ASCII case not minded, and a name
   the table lacks goes as "21", which the printer refuses; the method and the amount go
   together: either empty or null sends both fields empty; the second command set reads neither
   (only the COO); amount number: the amount, digits only, at most 18 (leading zeros not
   counted); read with amountDecimals decimals and brought to 2: missing ones added, more cut
   ("1234" with 3 decimals is 1.23), an amount cut to nothing refused; amountDecimals 0 to 9, how
   many of the amount's digits are decimals (any other count is refused, parameter error 0903);
   installments count: the instalments, sent as their leading digits; empty or null sends an
   empty field; coo number: the card voucher's COO, sent as its leading digits; empty or null
   sends an empty field; the second command set needs it (empty refused, parameter error 0605)
   and refuses 1,000,000,000 and more (0905). Also exported as
   TAVRO_NonFiscal_Void_Credit_Debit_Ticket. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_CCD(const char* paymentMethod, const char* amount, int amountDecimals, const char* installments, const char* coo);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Void_Credit_Debit_Ticket(const char* paymentMethod, const char* amount, int amountDecimals, const char* installments, const char* coo);

/* Moves an amount from one payment method to another on the last receipt. Arguments: fromPayment
   "01" to "20" (or "1" to "9"): a payment method's number, sent as given; any other text names a
   method as the printer's payment table holds it ("Dinheiro"): its first 15 characters are
   compared, ASCII case not minded, and a name the table lacks goes as "21", which the printer
   refuses; empty or null refused; on the second command set a text of 1 or 2 characters is read
   as the method's number (past 20 refused, parameter error 0900 plus the argument's place) and a
   longer one must equal a name of the printer's table whole, case and all ("DINHEIRO" is
   refused, parameter error 0900 plus the argument's place, where "Dinheiro" pays): the method
   the amount leaves; toPayment "01" to "20" or a name, as fromPayment: the method it goes to;
   amount number: the amount, digits only, at most 18 (leading zeros not counted); read with
   amountDecimals decimals and brought to 2: missing ones added, more cut ("1234" with 3 decimals
   is 1.23), an amount cut to nothing refused; amountDecimals 0 to 9, how many of the amount's
   digits are decimals (any other count is refused, parameter error 0904). Also exported as
   TAVRO_NFiscalCancelarPagto, TAVRO_NonFiscal_Void_Payment. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Cancelar_Pagamento(const char* fromPayment, const char* toPayment, const char* amount, int amountDecimals);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalCancelarPagto(const char* fromPayment, const char* toPayment, const char* amount, int amountDecimals);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Void_Payment(const char* fromPayment, const char* toPayment, const char* amount, int amountDecimals);

/* Prints the next installment of the card voucher. Also exported as
   TAVRO_NonFiscal_New_CCD_Installment. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Nova_Parcela_CCD(void);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_New_CCD_Installment(void);

/* Prints another copy of the card voucher. Also exported as TAVRO_NonFiscal_New_CCD_Way. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Nova_Via_CCD(void);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_New_CCD_Way(void);

/* Reprints the last card voucher. Also exported as TAVRO_NonFiscal_Reprint_CCD. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Reimprimir_CCD(void);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Reprint_CCD(void);

/* Registers a cash withdrawal from the drawer. Arguments: amount number: the amount withdrawn,
   digits alone ("12abc", "18,00" and "-5" are refused with nothing sent), with amountDecimals
   decimals; more decimals than the printer takes are cut ("1234" at 3 decimals is 1.23 at 2),
   and one that keeps no digit is refused; at most 11 digits once the zeros that lead it are
   dropped: a longer one is refused with nothing sent (parameter error 0901, and the printer's
   word 0210 for a field too long); amountDecimals 0 to 9, the decimals of amount (any other
   value is refused with nothing sent, 0902). Also exported as TAVRO_NonFiscal_Pick_Up. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Sangria(const char* amount, int amountDecimals);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Pick_Up(const char* amount, int amountDecimals);

/* Registers the change fund put into the drawer. Arguments: amount number: the change fund,
   digits alone ("12abc", "18,00" and "-5" are refused with nothing sent), with amountDecimals
   decimals; more decimals than the printer takes are cut ("1234" at 3 decimals is 1.23 at 2),
   and one that keeps no digit is refused; at most 11 digits once the zeros that lead it are
   dropped: a longer one is refused with nothing sent (parameter error 0901, and the printer's
   word 0210 for a field too long); amountDecimals 0 to 9, the decimals of amount (any other
   value is refused with nothing sent, 0902). Also exported as TAVRO_NonFiscal_Loan. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Fundo_Troco(const char* amount, int amountDecimals);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Loan(const char* amount, int amountDecimals);

/* Prints a bar code in the open non-fiscal document. Arguments: barcodeType 0 (sent as 'A') or
   the printer's character code of the barcode's type (65 'A', 66 'B', ...), sent as one byte
   (past 0 to 255 refused, parameter error 0901); with type 'I' (73) data beginning "[C" has its
   digits packed in pairs; height 1 to 255, the barcode's height as the printer counts it, sent
   as one byte: 0 (a zero byte would end the printed line before the barcode) and any value past
   1 to 255 are refused with nothing sent (parameter error 0902); width 1 to 255, the width of
   its narrowest bar, sent as one byte: 0 and any value past 1 to 255 are refused as for the
   height (0903); hriPosition 0 or a byte the printer reads as the place of the human-readable
   text, sent as it is (0 goes as the character '0'; past 0 to 255 refused, 0904); font 0 to 207,
   sent as the character '0' plus the font (any other value is refused, 0905); data the data:
   empty or null refused (0606); the command and its data go as one printed line of at most 150
   bytes (the data's first 143 characters), packed "[C" data whole; the second command set has no
   such command (result 1, nothing sent). Also exported as TAVRO_NFiscalImprimirCodBar,
   TAVRO_NonFiscal_Print_Barcode. */
TAVRO_API int TAVRO_CALL TAVRO_NaoFiscal_Imprimir_Codigo_Barras(int barcodeType, int height, int width, int hriPosition, int font, const char* data);
TAVRO_API int TAVRO_CALL TAVRO_NFiscalImprimirCodBar(int barcodeType, int height, int width, int hriPosition, int font, const char* data);
TAVRO_API int TAVRO_CALL TAVRO_NonFiscal_Print_Barcode(int barcodeType, int height, int width, int hriPosition, int font, const char* data);

/* Prints a reading X. Also exported as TAVRO_Imprimir_Leitura_X, TAVRO_Print_Report_X. */
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_LeituraX(void);
TAVRO_API int TAVRO_CALL TAVRO_Imprimir_Leitura_X(void);
TAVRO_API int TAVRO_CALL TAVRO_Print_Report_X(void);

/* Prints a reading X without the report checks. Also exported as TAVRO_Imprimir_Leitura_XEX,
   TAVRO_Print_Report_XEX. */
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_LeituraXEX(void);
TAVRO_API int TAVRO_CALL TAVRO_Imprimir_Leitura_XEX(void);
TAVRO_API int TAVRO_CALL TAVRO_Print_Report_XEX(void);

/* Prints the reduction Z that closes the fiscal day, optionally setting the clock; returns the
   reduction counter's four digits (5 bytes; 12 bytes hold a counter past 9999 that a printer of
   the second command set answers). Arguments: dateText DDMMYY, DDMMYYYY, DD/MM/YY or DD/MM/YYYY
   (a two-digit year is 20YY), any other text refused (0201); with timeText also given, the
   native printer sets its clock to them as it makes the reduction; empty (or null): the date and
   time sent are the printer's own clock 5 s ahead, read just before (when the computer's clock
   is behind the printer's, after a 5 s wait and unchanged); a printer of the second command set
   takes the date and time given, or none; timeText HHMMSS or HH:MM:SS, any other text refused
   (0302); empty as dateText says (either empty: both come from the printer's clock); null sends
   the reduction without date and time; daylightSaving 'e' or 'E' enters daylight-saving time,
   's' or 'S' leaves it, any other character changes nothing (the choice is saved as the setting
   HorariodeVerao; the second command set does not read it). Also exported as
   TAVRO_Imprimir_Reducao_Z, TAVRO_Print_Report_Z. */
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_ReducaoZ(const char* dateText, const char* timeText, char daylightSaving, char* reductionCounterOut);
TAVRO_API int TAVRO_CALL TAVRO_Imprimir_Reducao_Z(const char* dateText, const char* timeText, char daylightSaving, char* reductionCounterOut);
TAVRO_API int TAVRO_CALL TAVRO_Print_Report_Z(const char* dateText, const char* timeText, char daylightSaving, char* reductionCounterOut);

/* Prints the reduction Z; mode 0 or 1 selects the daylight-saving change; returns the reduction
   counter's four digits (5 bytes; 12 bytes hold a counter past 9999 that a printer of the second
   command set answers); returns 500 ms after the printer answered. Arguments: dateText DDMMYY,
   DDMMYYYY, DD/MM/YY or DD/MM/YYYY (a two-digit year is 20YY), any other text refused (0201);
   with timeText also given, the native printer sets its clock to them as it makes the reduction;
   empty (or null): the date and time sent are the printer's own clock 5 s ahead, read just
   before (when the computer's clock is behind the printer's, after a 5 s wait and unchanged); a
   printer of the second command set takes the date and time given, or none; at most 43
   characters are read; timeText HHMMSS or HH:MM:SS, any other text refused (0302); empty as
   dateText says (either empty: both come from the printer's clock); at most 35 characters are
   read; null as empty; daylightMode 0 leaves daylight-saving time, 1 enters it, any other value
   changes nothing (not read by the second command set). Also exported as TAVRO_Print_Report_RZ. */
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_RZ(const char* dateText, const char* timeText, int daylightMode, char* reductionCounterOut);
TAVRO_API int TAVRO_CALL TAVRO_Print_Report_RZ(const char* dateText, const char* timeText, int daylightMode, char* reductionCounterOut);

/* Prints the reduction Z, sending the printer's own clock 5 s ahead as its date and time, which
   sets the printer's clock 5 s ahead (when the computer's clock is behind the printer's it first
   waits 5 s and sends the printer's time unchanged; the day log shows both clocks as PcT, RtcT
   and NewRtcT); returns 500 ms after the printer answered. Arguments: daylightMode 0 leaves
   daylight-saving time, 1 enters it, any other value changes nothing. Also exported as
   TAVRO_Print_Report_RZEx. */
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_RZEx(int daylightMode);
TAVRO_API int TAVRO_CALL TAVRO_Print_Report_RZEx(int daylightMode);

/* Prints the reduction Z, sending the printer's own clock 5 s ahead as its date and time, which
   sets the printer's clock 5 s ahead (when the computer's clock is behind the printer's it first
   waits 5 s and sends the printer's time unchanged; the day log shows both clocks as PcT, RtcT
   and NewRtcT); returns 500 ms after the printer answered. Arguments: daylightMode 0 leaves
   daylight-saving time, 1 enters it, any other value changes nothing. Also exported as
   TAVRO_Print_Report_RZEX. */
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_RZEX(int daylightMode);
TAVRO_API int TAVRO_CALL TAVRO_Print_Report_RZEX(int daylightMode);

/* Runs a fiscal-memory reading for a range of dates or reductions, printed, into the caller's
   buffer or into a file; reportOut receives at most bufferSize bytes with the terminator (a
   longer reading fails), but on a printer of the second command set a longer reading is cut to
   fit (bufferSize - 1 characters and the terminator), or with bufferSize 0 the whole reading (up
   to 36,864 bytes). Arguments: rangeStart range: DDMMYY with mode bit 0x01 (DD/MM/YY and
   DD/MM/YYYY are taken too), else a CRZ; digits only, at most 8 after leading zeros; empty, null
   or any other text refused (0101, 0601 or 0901); rangeEnd range: DDMMYY, CRZ or COO, as
   rangeStart (0102, 0602 or 0902); mode 0x01 (a bit) the range is of dates DDMMYY (else CRZ
   numbers), 0x02 the simplified reading (else the complete one), 0x04 printed (then nothing is
   returned), 0x08 the text into reportOut, 0x10 the text into fileName; 0x09, for example, is
   the complete reading by dates into reportOut; fileName the file the text is written to with
   bit 0x10 (replaced whole, signed when the setting EAD is on): null refused always (0105),
   empty refused with that bit (0605); bufferSize the size of reportOut, its terminator counted:
   a reading longer than bufferSize - 1 characters is refused (0707) on the native printer and
   cut to fit on the second command set, where 0 or less takes the whole reading (up to 36,863
   characters). Also exported as TAVRO_FM_Report, TAVRO_Leitura_MF. */
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_Leitura_MF(const char* rangeStart, const char* rangeEnd, int mode, char* reportOut, const char* fileName, int* reportLengthOut, int bufferSize);
TAVRO_API int TAVRO_CALL TAVRO_FM_Report(const char* rangeStart, const char* rangeEnd, int mode, char* reportOut, const char* fileName, int* reportLengthOut, int bufferSize);
TAVRO_API int TAVRO_CALL TAVRO_Leitura_MF(const char* rangeStart, const char* rangeEnd, int mode, char* reportOut, const char* fileName, int* reportLengthOut, int bufferSize);

/* Reads one block of the fiscal-memory reading in binary form (dataOut receives at most 512
   bytes, as many as dataLengthOut gives). Arguments: flagText "0" or "1", the reading's flag
   sent to the printer as it is (empty or null refused); statusOut the record's type out (16
   bits); firstValueOut its first value out (16 bits); secondValueOut its second value out (32
   bits); dataLengthOut the data length out (16 bits); dataOut the data buffer out (512 bytes
   hold any record); null refused for each; the second command set has no such command (result 1,
   nothing sent). Also exported as TAVRO_Get_Binary_Fiscal_Memory_Report. */
TAVRO_API int TAVRO_CALL TAVRO_Leitura_MF_Binaria(const char* flagText, unsigned short* statusOut, unsigned int* firstValueOut, unsigned int* secondValueOut, unsigned short* dataLengthOut, unsigned char* dataOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Binary_Fiscal_Memory_Report(const char* flagText, unsigned short* statusOut, unsigned int* firstValueOut, unsigned int* secondValueOut, unsigned short* dataLengthOut, unsigned char* dataOut);

/* Reads the detail-tape memory for a COO range, block by block or into a file (dataOut receives
   at most 36,862 bytes per call, as many as offset gives back). Arguments: firstCoo range: the
   first COO, digits only, at most 9 after leading zeros; empty, null or any other text refused;
   lastCoo range: the last COO, the same way; mode 1 a text file of hexadecimal bytes, 2 the
   buffer, 3 both, 4 the buffer in the printer's other block form, 6 the buffer in its third
   form; 0 and any other value read without output; requestType 1 the range's first block, any
   other value the next block; hexFilePath the hexadecimal text file path, written whole with
   modes 1 and 3 (null refused, empty refused with those modes); dataOut the raw byte buffer;
   offset the offset in/out (int32); moreDataOut the more-data flag out (int32). Also exported as
   TAVRO_EJ_Report. */
TAVRO_API int TAVRO_CALL TAVRO_Leitura_MFD(const char* firstCoo, const char* lastCoo, int mode, int requestType, const char* hexFilePath, unsigned char* dataOut, int* offset, int* moreDataOut);
TAVRO_API int TAVRO_CALL TAVRO_EJ_Report(const char* firstCoo, const char* lastCoo, int mode, int requestType, const char* hexFilePath, unsigned char* dataOut, int* offset, int* moreDataOut);

/* Reads the detail-tape memory for a date range, block by block or into a file (dataOut receives
   at most 36,862 bytes per call, as many as offset gives back). Arguments: firstDate range: the
   first date, DDMMYY, DDMMYYYY, DD/MM/YY or DD/MM/YYYY (sent as DDMMYYYY); any other text, or
   null, refused (0201); lastDate range: the last date, the same way (0202); mode 1 file, 2
   buffer, 3 both, 6 buffer, as TAVRO_Leitura_MFD (no 4; any other value reads without output);
   requestType 1 the range's first block, any other value the next block; hexFilePath the
   hexadecimal text file path, written whole with modes 1 and 3 (null refused, empty refused with
   those modes); dataOut the raw byte buffer; offset the offset in/out (int32, -1 at the end);
   moreDataOut the more-data flag out (int32). Also exported as TAVRO_EJ_Report_By_Date. */
TAVRO_API int TAVRO_CALL TAVRO_Leitura_MFD_Data(const char* firstDate, const char* lastDate, int mode, int requestType, const char* hexFilePath, unsigned char* dataOut, int* offset, int* moreDataOut);
TAVRO_API int TAVRO_CALL TAVRO_EJ_Report_By_Date(const char* firstDate, const char* lastDate, int mode, int requestType, const char* hexFilePath, unsigned char* dataOut, int* offset, int* moreDataOut);

/* Reads the detail-tape memory for a reduction-counter range, block by block or into a file
   (dataOut receives at most 36,862 bytes per call, as many as offset gives back). Arguments:
   firstReduction range: the first CRZ, digits only, at most 9 after leading zeros; empty, null
   or any other text refused; lastReduction range: the last CRZ, the same way; mode 1 file, 2
   buffer, 3 both, 6 buffer, as TAVRO_Leitura_MFD (no 4; any other value reads without output);
   requestType 1 the range's first block, any other value the next block; hexFilePath the
   hexadecimal text file path, written whole with modes 1 and 3 (null refused, empty refused with
   those modes); dataOut the raw byte buffer; offset the offset in/out (int32); moreDataOut the
   more-data flag out (int32). Also exported as TAVRO_EJ_Report_By_CRZ. */
TAVRO_API int TAVRO_CALL TAVRO_Leitura_MFD_CRZ(const char* firstReduction, const char* lastReduction, int mode, int requestType, const char* hexFilePath, unsigned char* dataOut, int* offset, int* moreDataOut);
TAVRO_API int TAVRO_CALL TAVRO_EJ_Report_By_CRZ(const char* firstReduction, const char* lastReduction, int mode, int requestType, const char* hexFilePath, unsigned char* dataOut, int* offset, int* moreDataOut);

/* Runs a reading X and saves its text into a file. Arguments: fileName the file the reading's
   text is written to (a path as given, relative to the current folder), replaced whole; empty or
   null refused (0101 or 0601); on the second command set the printer's own text. Also exported
   as TAVRO_RelatorioFiscalSalvarLeitX, TAVRO_Salvar_Leitura_X, TAVRO_Save_Report_X. */
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_Salvar_LeituraX(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscalSalvarLeitX(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_Salvar_Leitura_X(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_Save_Report_X(const char* fileName);

/* Opens the fiscal day. Also exported as TAVRO_Abrir_Dia, TAVRO_Open_Day,
   TAVRO_RelatorioFiscal_Abrir_Dia. */
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_Abrir_Jornada(void);
TAVRO_API int TAVRO_CALL TAVRO_Abrir_Dia(void);
TAVRO_API int TAVRO_CALL TAVRO_Open_Day(void);
TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_Abrir_Dia(void);

/* Downloads the printer's memories for a range and writes the tax files asked for. Arguments:
   rangeStart range: DDMMYYYY with rangeKind 0, a calendar date up to 01012038 (a bad first date
   is 0201, a bad last one 0202); with 1 a CRZ of digits only, the last 0 to 9999; with 2 a COO
   of digits only, the last 1 to 999999 (a first that is not digits is 0C01, a last that is not
   digits or out of those bounds 0C02); with 3 not read; a last below the first is 0700; rangeEnd
   range: DDMMYYYY, CRZ or COO, as rangeStart; rangeKind 0 dates, 1 reduction counters (CRZ), 2
   COO numbers, 3 the whole memory (any other: 0803); mirrorMask 0 no mirror file; else bits of
   the document kinds written to OUT_ESP.txt (the low byte): 0x01 fiscal coupons, 0x02 reductions
   Z, 0x04 fiscal-memory readings, 0x08 readings X, 0x10 management reports, 0x20 card vouchers,
   0x40 non-fiscal vouchers, 0x80 cancellations (0xFF every kind); the second byte picks the same
   kinds for the XML export OUT_.xml (0x8000 alone: every kind, 0xFFFF: no XML); any mask but 0
   downloads the detail tape; cotepeKind 0 no Ato COTEPE file; 1 OUT_CTP.txt from the fiscal
   memory, 2 from the detail tape, 3 from both, 4 the detail tape of image files only
   (TAVRO_Obter_Dados_Arquivos_MF_MFD), 5 from the fiscal memory plus a second set of files under
   OUT_Ampliado; 6 and 7 are refused (0805); add 8 to write the PAF-ECF file OUT_PAF.txt too
   (both memories are read), add 20 for the long layouts with nine-digit counters (23: both
   memories, long layouts); with rangeKind 2 any kind but 0 is refused (0903); sintegraSpedMask 0
   none; the low byte asks OUT_SIN.txt with the SINTEGRA records of its bits: 0x01 60M, 0x02 60A,
   0x04 60D, 0x08 60I, 0x20 75, 0x40 60R (records 10, 11 and 90 always; 0x10 changes nothing);
   any second byte but 0 (0x0100) asks the SPED file OUT_SPED.txt; only with rangeKind 0 or 3,
   else 0903; outputBase the path and name the files' suffixes follow (OUT above): OUT_CTP.txt,
   OUT_ESP.txt, OUT_.xml, OUT_SIN.txt, OUT_SPED.txt and OUT_PAF.txt as asked; one that can be
   neither opened nor created is 0807; examples/data_files.c calls it for one day. Also exported
   as TAVRO_Get_FM_MFD_Data. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_MF_MFD(const char* rangeStart, const char* rangeEnd, int rangeKind, int mirrorMask, int cotepeKind, int sintegraSpedMask, const char* outputBase);
TAVRO_API int TAVRO_CALL TAVRO_Get_FM_MFD_Data(const char* rangeStart, const char* rangeEnd, int rangeKind, int mirrorMask, int cotepeKind, int sintegraSpedMask, const char* outputBase);

/* Downloads the printer's memories for a range and writes the tax files asked for, reporting the
   progress in hundredths of a percent. Arguments: rangeStart range: DDMMYYYY, CRZ or COO as
   rangeKind says, in the forms TAVRO_Obter_Dados_MF_MFD gives (with the same words for a bad
   range); rangeEnd range: DDMMYYYY, CRZ or COO, as rangeStart; rangeKind 0 dates, 1 CRZ, 2 COO,
   3 the whole memory; mirrorMask 0 or the document-kind bits of TAVRO_Obter_Dados_MF_MFD (0x01
   coupons to 0x80 cancellations; second byte: the XML export); cotepeKind 0 to 5, plus 8 for
   PAF-ECF and 20 for the long layouts, as TAVRO_Obter_Dados_MF_MFD; sintegraSpedMask 0, the
   SINTEGRA record bits 0x01 to 0x40 and 0x0100 for SPED, as TAVRO_Obter_Dados_MF_MFD; outputBase
   OUT, the base of the files' names, as TAVRO_Obter_Dados_MF_MFD; progressOut the caller's
   progress text, written "%d" in hundredths of a percent (6 bytes hold 10000). Also exported as
   TAVRO_Get_FM_MFD_Data_Progress. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_MF_MFD_Progresso(const char* rangeStart, const char* rangeEnd, int rangeKind, int mirrorMask, int cotepeKind, int sintegraSpedMask, const char* outputBase, char* progressOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_FM_MFD_Data_Progress(const char* rangeStart, const char* rangeEnd, int rangeKind, int mirrorMask, int cotepeKind, int sintegraSpedMask, const char* outputBase, char* progressOut);

/* Writes the tax files asked for from two memory image files; no printer is needed. Arguments:
   rangeStart range: DDMMYYYY, CRZ or COO as rangeKind says, in the forms
   TAVRO_Obter_Dados_MF_MFD gives (with the same words for a bad range); rangeEnd range:
   DDMMYYYY, CRZ or COO, as rangeStart; rangeKind 0 dates, 1 CRZ, 2 COO, 3 the whole memory;
   mirrorMask 0 or the document-kind bits of TAVRO_Obter_Dados_MF_MFD (0x01 coupons to 0x80
   cancellations; second byte: the XML export); cotepeKind 0 to 5, plus 8 for PAF-ECF and 20 for
   the long layouts, as TAVRO_Obter_Dados_MF_MFD; sintegraSpedMask 0, the SINTEGRA record bits
   0x01 to 0x40 and 0x0100 for SPED, as TAVRO_Obter_Dados_MF_MFD; outputBase OUT, the base of the
   files' names, as TAVRO_Obter_Dados_MF_MFD; fiscalMemoryFile the fiscal-memory image file
   (empty or null: none given); detailTapeFile the detail-tape image file (an image, a journal
   dump, the library's sales journal or a segmented day file); a file that cannot be used is
   0B08. Also exported as TAVRO_Get_Data_Files, TAVRO_ObterDadosArquivosMFMFD. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Arquivos_MF_MFD(const char* rangeStart, const char* rangeEnd, int rangeKind, int mirrorMask, int cotepeKind, int sintegraSpedMask, const char* outputBase, const char* fiscalMemoryFile, const char* detailTapeFile);
TAVRO_API int TAVRO_CALL TAVRO_Get_Data_Files(const char* rangeStart, const char* rangeEnd, int rangeKind, int mirrorMask, int cotepeKind, int sintegraSpedMask, const char* outputBase, const char* fiscalMemoryFile, const char* detailTapeFile);
TAVRO_API int TAVRO_CALL TAVRO_ObterDadosArquivosMFMFD(const char* rangeStart, const char* rangeEnd, int rangeKind, int mirrorMask, int cotepeKind, int sintegraSpedMask, const char* outputBase, const char* fiscalMemoryFile, const char* detailTapeFile);

/* Downloads the printer's memories for a range into image files without processing them.
   Arguments: rangeStart range: DDMMYYYY with rangeKind 0, a calendar date up to 01012038 (a bad
   first date is 0201, a bad last one 0202); with 1 a CRZ of digits only, the last 0 to 9999;
   with 2 a COO of digits only, the last 1 to 999999 (a first that is not digits is 0C01, a last
   that is not digits or out of those bounds 0C02); with 3 not read; a last below the first is
   0700; rangeEnd range: DDMMYYYY, CRZ or COO, as rangeStart; rangeKind 0 dates, 1 reduction
   counters (CRZ), 2 COO numbers, 3 the whole memory (any other: 0803); fiscalMemoryFile the file
   the fiscal-memory image is written to, whole (an empty or null path leaves that memory out);
   detailTapeFile the detail-tape one, likewise. Also exported as TAVRO_Get_Binary_Files. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivos_Binarios(const char* rangeStart, const char* rangeEnd, int rangeKind, const char* fiscalMemoryFile, const char* detailTapeFile);
TAVRO_API int TAVRO_CALL TAVRO_Get_Binary_Files(const char* rangeStart, const char* rangeEnd, int rangeKind, const char* fiscalMemoryFile, const char* detailTapeFile);

/* Saves the whole fiscal memory into an image file. Arguments: fileName the image file: an
   absolute path, or one taken from the current folder; written whole (the previous file stays
   when the download fails); null refused (0901), a file that can be neither written nor created
   refused (0801), as is a path past 1,024 characters. Also exported as TAVRO_Save_FM_Bin_File. */
TAVRO_API int TAVRO_CALL TAVRO_Salvar_Binario_MF(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_Save_FM_Bin_File(const char* fileName);

/* Saves the whole fiscal memory into an image file. Arguments: fileName the image file: an
   absolute path, or one taken from the current folder; written whole (the previous file stays
   when the download fails); null refused (0901), a file that can be neither written nor created
   refused (0801), as is a path past 1,024 characters. Also exported as TAVRO_Get_Bin_FM_File. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivo_Binario_MF(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_Get_Bin_FM_File(const char* fileName);

/* Saves the whole fiscal memory into an image file. Arguments: fileName the image file: an
   absolute path, or one taken from the current folder; written whole (the previous file stays
   when the download fails); null refused (0901), a file that can be neither written nor created
   refused (0801), as is a path past 1,024 characters. Also exported as TAVRO_Get_FM_Bin_File. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Binario_MF(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_Get_FM_Bin_File(const char* fileName);

/* Returns how many records of each kind the fiscal memory holds (73 bytes: eighteen 4-digit
   counts for the record types 17, 1C, 22, 18, 1D, 1F, 1B, 1E, 1A, 20, 23, 24, 25, 26, 27, 28, 29
   and 2A hexadecimal, in that order). Also exported as TAVRO_Get_Records_Configurations_from_MF. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Quantidade_Registros_da_MF(char* countsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Records_Configurations_from_MF(char* countsOut);

/* Writes the text of a fiscal-memory reading for a range from an image file on disk. Arguments:
   imageFile a fiscal-memory image file this library wrote (TAVRO_Salvar_Binario_MF, the
   data-file job); null, a missing file or any other file refused (0800); outputBase the mirror's
   path and name stem: the mirror goes to outputBase followed by DOC_ESP.txt (relative to the
   current folder), written whole and signed when the setting EAD is on; null refused (0102),
   past 1,024 characters refused (0801); readingKind "0" the complete reading, "2" (bit 0x02) the
   simplified one; rangeKind "0" dates DDMMYYYY, "1" CRZ numbers (from 1); any other is refused
   (word 7); rangeStart range: DDMMYYYY with rangeKind "0", a CRZ with "1"; rangeEnd range:
   DDMMYYYY or CRZ, as rangeStart, not before it (a CRZ past what the memory holds reads as its
   last). Also exported as TAVRO_Get_LMF_Mirror. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Espelho_LMF(const char* imageFile, const char* outputBase, const char* readingKind, const char* rangeKind, const char* rangeStart, const char* rangeEnd);
TAVRO_API int TAVRO_CALL TAVRO_Get_LMF_Mirror(const char* imageFile, const char* outputBase, const char* readingKind, const char* rangeKind, const char* rangeStart, const char* rangeEnd);

/* Splits an Ato COTEPE file into its parts. Arguments: fileName the Ato COTEPE file to split: an
   absolute path (its parts are written beside it) or one taken from the current folder (its
   parts go there); empty, null, missing or 1,024 characters and longer returns 1. Also exported
   as TAVRO_AtoCOTEPE_Breaker. */
TAVRO_API int TAVRO_CALL TAVRO_Separar_AtoCOTEPE(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_AtoCOTEPE_Breaker(const char* fileName);

/* Splits an Ato COTEPE file into its parts. Arguments: fileName the Ato COTEPE file to split: an
   absolute path (its parts are written beside it) or one taken from the current folder (its
   parts go there); empty, null, missing or 1,024 characters and longer returns 1. Also exported
   as TAVRO_Get_AtoCOTEPE_Breaked. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_AtoCOTEPE_Separado(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_Get_AtoCOTEPE_Breaked(const char* fileName);

/* Splits an Ato COTEPE file into its parts, naming them by the given mode. Arguments: fileName
   the Ato COTEPE file to split: an absolute path (its parts are written beside it) or one taken
   from the current folder (its parts go there); empty, null, missing or 1,024 characters and
   longer returns 1; namingMode 0 plain part names, any other the Ato COTEPE naming (as
   TAVRO_Obter_AtoCOTEPE_SeparadoEX). Also exported as TAVRO_Get_AtoCOTEPE_Breaked_EX,
   TAVRO_ObterAtoCOTEPESeparadoEX. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_AtoCOTEPE_Separado_EX(const char* fileName, int namingMode);
TAVRO_API int TAVRO_CALL TAVRO_Get_AtoCOTEPE_Breaked_EX(const char* fileName, int namingMode);
TAVRO_API int TAVRO_CALL TAVRO_ObterAtoCOTEPESeparadoEX(const char* fileName, int namingMode);

/* Splits an Ato COTEPE file into its parts, naming them by the given mode. Arguments: fileName
   the Ato COTEPE file to split: an absolute path (its parts are written beside it) or one taken
   from the current folder (its parts go there); empty, null, missing or 1,024 characters and
   longer returns 1; namingMode 0 plain part names, any other the Ato COTEPE naming. Also
   exported as TAVRO_Get_AtoCOTEPE_BreakedEX. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_AtoCOTEPE_SeparadoEX(const char* fileName, int namingMode);
TAVRO_API int TAVRO_CALL TAVRO_Get_AtoCOTEPE_BreakedEX(const char* fileName, int namingMode);

/* Sets the establishment data written into the SINTEGRA files (records 10 and 11); each text is
   cut to its field; returns 1 when a text is null, else 0, also when an empty company name, city
   or state left the former data in place (the day log's result line then shows 1). Arguments:
   companyName the company name: at most 35 characters, longer cut; must not be empty; street the
   street: at most 34; streetNumber the street number: at most 5; complement the complement: at
   most 22; district the district: at most 15; city the city: at most 30; must not be empty;
   postalCode 8 digits (the CEP), at most 8 characters kept; stateCode "SP", "RJ", ...: the two
   letters of the state, at most 2 kept; must not be empty; fax the fax: at most 10; phone the
   telephone: at most 12; contactName the contact's name: at most 28; each longer text cut, none
   checked further. Also exported as TAVRO_Config_Sintegra_Data. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_Sintegra(const char* companyName, const char* street, const char* streetNumber, const char* complement, const char* district, const char* city, const char* postalCode, const char* stateCode, const char* fax, const char* phone, const char* contactName);
TAVRO_API int TAVRO_CALL TAVRO_Config_Sintegra_Data(const char* companyName, const char* street, const char* streetNumber, const char* complement, const char* district, const char* city, const char* postalCode, const char* stateCode, const char* fax, const char* phone, const char* contactName);

/* Sets the identification values written into the SPED files; nothing is kept when one is
   refused. Arguments: spedValue1 number: the cash register's number written in record C400, 0 to
   999 (empty or null: 0, and the printer's own ECF number is written); spedValue2 number: the
   tax situation (CST) of taxed items in C470 and C490, three digits: the digits among its first
   five characters are read ("12.3-45" is 123), 0 to 999; empty or null 0; spedValue3 number: the
   CFOP of the sales in C470 and C490, four digits, read as spedValue2 is, 0 to 9999; empty or
   null 0; spedValue4 number: a value kept for the monthly summary, 0 to 2147483647, written into
   no record; empty or null 0; a text that is no number, negative or past its bound refuses the
   call (0A01 to 0A04); spedFlag "2D" (taken when empty or null) or another document model code
   for C400: its first two characters; a '|', CR or LF among them refuses the call (0905). Also
   exported as TAVRO_Config_SPED_Data. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_SPED(const char* spedValue1, const char* spedValue2, const char* spedValue3, const char* spedValue4, const char* spedFlag);
TAVRO_API int TAVRO_CALL TAVRO_Config_SPED_Data(const char* spedValue1, const char* spedValue2, const char* spedValue3, const char* spedValue4, const char* spedFlag);

/* Sets the PAF-ECF software-house identification written into record R01 of the PAF-ECF files;
   each text is cut to its field; always returns 0 (the day log's result line shows 1 when a text
   was null and nothing was kept). Arguments: pafField1 the software house's CNPJ, its digits
   written (at most 14 characters kept); pafField2 its state registration (IE): at most 14;
   pafField3 its municipal registration (IM): at most 14; pafField4 its company name: at most 40;
   pafField5 the PAF-ECF's commercial name: at most 40; pafField6 its version: at most 10;
   pafField7 the MD5 of its list of authenticated files: at most 32; pafField8 the version of the
   requirements it was certified under: at most 4; each longer text cut; a null text keeps
   nothing (its word: 0101 to 0107, 010A for the eighth). Also exported as
   TAVRO_Config_PAFECF_Data. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_PAFECF(const char* pafField1, const char* pafField2, const char* pafField3, const char* pafField4, const char* pafField5, const char* pafField6, const char* pafField7, const char* pafField8);
TAVRO_API int TAVRO_CALL TAVRO_Config_PAFECF_Data(const char* pafField1, const char* pafField2, const char* pafField3, const char* pafField4, const char* pafField5, const char* pafField6, const char* pafField7, const char* pafField8);

/* Renames the Ato COTEPE file baseName followed by _CTP.txt after the printer's serial number,
   date and time, in the same folder: namingStyle 0 gives the memoryKind's tag (1 MF, 2 MFD, 3
   TDM, any other none), the serial number's last 6 characters, _YYYYMMDD_HHMMSS and .txt;
   namingStyle 1 gives TV0, the serial number's last 5 characters, a dot and day, month and
   two-digit year one character each (0 to 9, then A for 10 up to V for 31); any other style
   renames nothing and returns 1. Arguments: baseName the path and stem of the file to rename:
   the file baseName followed by _CTP.txt, renamed in its own folder; null, a file that does not
   exist or a new name already there returns 1; memoryKind 1 MF, 2 MFD, 3 TDM, any other value no
   tag; namingStyle 0 or 1, the style (any other value returns 1). Also exported as
   TAVRO_Config_Rename_Ato_Cotepe. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Renomeia_Ato_Cotepe(const char* baseName, int memoryKind, int namingStyle);
TAVRO_API int TAVRO_CALL TAVRO_Config_Rename_Ato_Cotepe(const char* baseName, int memoryKind, int namingStyle);

/* Reads one block of the whole detail-tape memory; call again while more blocks follow.
   Arguments: blockAddress the block address text in/out (at least 15 bytes); blockOut the block
   buffer (4,224 bytes serve every firmware); blockSizeOut the block size out (int32);
   moreBlocksOut the more-blocks character out (S or N). Also exported as TAVRO_Get_Dump_MFD. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Binario_MFD(char* blockAddress, unsigned char* blockOut, int* blockSizeOut, char* moreBlocksOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Dump_MFD(char* blockAddress, unsigned char* blockOut, int* blockSizeOut, char* moreBlocksOut);

/* Downloads the whole detail-tape memory into a file. Arguments: fileName the file the dump is
   written to, whole (the previous file stays when the download fails; a complete dump of the
   same memory already there is kept and 0 returned at once); empty or null refused (0101 or
   0601). Also exported as TAVRO_Get_Dump_MFD_File. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivo_Binario_MFD(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_Get_Dump_MFD_File(const char* fileName);

/* Downloads the whole detail-tape memory into a file, reporting the progress in hundredths of a
   percent. Arguments: fileName the file the dump is written to, whole (the previous file stays
   when the download fails; a complete dump of the same memory already there is kept and 0
   returned at once); empty or null refused (0101 or 0601); progressOut the caller's progress
   text, written "%d" in hundredths of a percent (6 bytes hold 10000). */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivo_Binario_MFD_Progresso(const char* fileName, char* progressOut);

/* Returns the owner's CNPJ, state and municipal registrations (49 bytes: CNPJ 18 characters at
   0, IE 15 at 18, IM 15 at 33, each right-aligned). Also exported as TAVRO_Get_User_Data. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Usuario(char* userDataOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_User_Data(char* userDataOut);

/* Returns the number of the printer's current owner as one character (2 bytes). Also exported as
   TAVRO_Get_User_Number. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Numero_Usuario(char* userNumberOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_User_Number(char* userNumberOut);

/* Returns the tax-rate table with its totals (up to 553 bytes: up to 18 rate rows, then six
   summary rows F, I, N, FS, IS, NS; rows of 23 characters, a rate row being the code of 2 (T or
   S and the rate's letter), the rate in hundredths of a percent in 4 digits and the total in
   cents in 17, a summary row its label in 6 and the total in 17). Also exported as
   TAVRO_Get_Vat_Table. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_Aliquotas(char* taxTableOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Vat_Table(char* taxTableOut);

/* Returns the tax-rate table of the open coupon and its ICMS and ISSQN sums (taxTableOut up to
   553 bytes in the rows of TAVRO_Obter_Tabela_Aliquotas, icmsTotalOut and issqnTotalOut 18 bytes
   each, 17 digits); each output may be null. Also exported as TAVRO_Get_Vat_Table_Ticket,
   TAVRO_ObterTabelaAliquotasCupom. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_Aliquotas_Cupom(char* taxTableOut, char* icmsTotalOut, char* issqnTotalOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Vat_Table_Ticket(char* taxTableOut, char* icmsTotalOut, char* issqnTotalOut);
TAVRO_API int TAVRO_CALL TAVRO_ObterTabelaAliquotasCupom(char* taxTableOut, char* icmsTotalOut, char* issqnTotalOut);

/* Returns the totals of the open coupon (280 bytes: 21 amounts in cents, the first in 18 digits,
   the second in 14, the other nineteen in 13 each). Also exported as TAVRO_Get_Ticket_Values. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Valores_Cupom(char* valuesOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Ticket_Values(char* valuesOut);

/* Returns the day's net sale under ICMS in cents (14 bytes: 13 digits). Also exported as
   TAVRO_Get_ICMS_Liquid_Sale. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Venda_Liquida_ICMS(char* amountOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_ICMS_Liquid_Sale(char* amountOut);

/* Returns the day's net sale under ISSQN in cents (14 bytes: 13 digits). Also exported as
   TAVRO_Get_ISSQN_Liquid_Sale. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Venda_Liquida_ISSQN(char* amountOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_ISSQN_Liquid_Sale(char* amountOut);

/* Returns the day's ICMS total in cents (14 bytes: 13 digits). Also exported as
   TAVRO_Get_ICMS_Total. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_ICMS(char* amountOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_ICMS_Total(char* amountOut);

/* Returns the day's ISSQN total in cents (14 bytes: 13 digits). Also exported as
   TAVRO_Get_ISSQN_Total. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_ISSQN(char* amountOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_ISSQN_Total(char* amountOut);

/* Returns the totals of the reduction Z whose counter reductionCounter gives (a text the call
   only reads), for ICMS rates (T) or ISSQN (totalsOut up to 602 bytes: CRZ 4 digits at 0, COO 6
   at 4, CRO 6 at 10, a 14-digit total at 16, the totals F, I, N, FS, IS, NS at 30 and the nine
   cancellations, discounts and increases at 108 in 13 digits each, three 13-digit closing totals
   at 225, date DDMMYYYY at 264, time HHMMSS at 272, a 17-digit grand total at 278, then up to 18
   pairs of a 4-digit rate and a 13-digit total from 295). Arguments: taxKind 'T' the ICMS rates,
   any other character ISSQN (on the second command set 't' too); reductionCounter number: the
   CRZ of the reduction Z, sent as its leading digits; empty, null or longer than 6 characters
   refused (0602), a text that is no number refused. Also exported as TAVRO_Get_Journal_Total. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Jornada(char taxKind, char* reductionCounter, char* totalsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Journal_Total(char taxKind, char* reductionCounter, char* totalsOut);

/* Returns the totals of the reduction Z whose counter reductionCounter gives (a text the call
   only reads), in the layout of TAVRO_Obter_Total_Jornada (totalsOut up to 602 bytes).
   Arguments: taxKind 'T' the ICMS rates, any other character ISSQN (the operation is called with
   a local buffer in its place); reductionCounter number: the CRZ of the reduction Z, sent as its
   leading digits; empty, null or longer than 6 characters refused (0602), a text that is no
   number refused. Also exported as TAVRO_Get_Journal_TotalEX. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_JornadaEX(char taxKind, char* reductionCounter, char* totalsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Journal_TotalEX(char taxKind, char* reductionCounter, char* totalsOut);

/* Returns the payment-method table with its totals (up to 881 bytes: 20 rows of 44 characters,
   each the number in 2 digits, the description in 15, two amounts in cents in 13 digits each and
   the flag S or N). Also exported as TAVRO_Get_Payment_Table. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_Pagamentos(char* paymentTableOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Payment_Table(char* paymentTableOut);

/* Returns the non-fiscal totaliser table with its totals (up to 681 bytes: 20 rows of 34
   characters, each the number in 2 digits, the name in 15, the total in cents in 13 digits and
   the count in 4). Also exported as TAVRO_Get_NonFiscal_Table. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_NaoFiscais(char* totalizerTableOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_NonFiscal_Table(char* totalizerTableOut);

/* Returns the management report table (up to 421 bytes: 20 rows of 21 characters, each the
   number in 2 digits, the name in 15 and the count in 4). Also exported as
   TAVRO_Get_ManagerReport_Table, TAVRO_ObterTabelaRelatGerenc. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Tabela_Relatorios_Gerenciais(char* reportTableOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_ManagerReport_Table(char* reportTableOut);
TAVRO_API int TAVRO_CALL TAVRO_ObterTabelaRelatGerenc(char* reportTableOut);

/* Returns the day's cancellation totals (52 bytes: three amounts in cents of 17 digits each, in
   this order: the ICMS items, the ISSQN items, the non-fiscal totalisers). Also exported as
   TAVRO_Get_Void_Total. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Cancelado(char* amountsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Void_Total(char* amountsOut);

/* Returns the day's totals of the ICMS, ISSQN and exempt rates (52 bytes: three amounts in cents
   of 17 digits each, in that order). Also exported as TAVRO_Get_Vat_Total. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Aliquotas(char* amountsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Vat_Total(char* amountsOut);

/* Returns the day's gross sale in cents (18 bytes: 17 digits). Also exported as
   TAVRO_Get_Gross_Amount. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Bruto(char* amountOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Gross_Amount(char* amountOut);

/* Returns the day's discount totals (52 bytes: three amounts in cents of 17 digits each, in this
   order: on ICMS items, on ISSQN items, on non-fiscal totalisers). Also exported as
   TAVRO_Get_Discount_Total. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Descontos(char* amountsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Discount_Total(char* amountsOut);

/* Returns the day's surcharge totals (52 bytes: three amounts in cents of 17 digits each, in
   this order: on ICMS items, on ISSQN items, on non-fiscal totalisers). Also exported as
   TAVRO_Get_Increase_Total. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Acrescimos(char* amountsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Increase_Total(char* amountsOut);

/* Returns the printer's identification (109 bytes: five fields of 20 characters, the serial
   number at 0, two fields of the printer's own at 20 and 40, the model at 60 and one more at 80,
   then the basic-software version in 8 at 100). Also exported as TAVRO_Get_Printer_Data. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Impressora(char* printerDataOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Printer_Data(char* printerDataOut);

/* Returns the owner's header lines printed at the top of every document (161 bytes: four lines
   of 40 characters padded with blanks; a printer of the second command set gives two lines of 40
   and one of 80). Also exported as TAVRO_Get_User_Cliche. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Cliche_Usuario(char* clicheOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_User_Cliche(char* clicheOut);

/* Returns the owner's header lines in their wide form (225 bytes: four lines of 56 characters
   padded with blanks; a printer of the second command set gives two lines of 56 and one of 112).
   Also exported as TAVRO_Get_User_ClicheEX. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Cliche_UsuarioEX(char* clicheOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_User_ClicheEX(char* clicheOut);

/* Returns the date and time the fiscal day began (15 bytes: DDMMYYYY then HHMMSS). Also exported
   as TAVRO_Get_Journal_Date_Time. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Data_Hora_Jornada(char* dateTimeOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Journal_Date_Time(char* dateTimeOut);

/* Returns the printer's ECF number and the store number (8 bytes: the ECF number in 3
   characters, then the store number in 4). Also exported as TAVRO_Get_ECF_Store_Number. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Numero_ECF_Loja(char* numbersOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_ECF_Store_Number(char* numbersOut);

/* Returns the printer's clock (15 bytes: DDMMYYYY then HHMMSS). Also exported as
   TAVRO_Get_Real_Time_Clock. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Hora_Relogio(char* dateTimeOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Real_Time_Clock(char* dateTimeOut);

/* Returns the currency symbol the printer uses (5 bytes: 4 characters, right-aligned). Also
   exported as TAVRO_Get_Currency_Symbol. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Simbolo_Moeda(char* symbolOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Currency_Symbol(char* symbolOut);

/* Returns whether discounts on ISS items are allowed, as one character (2 bytes). Also exported
   as TAVRO_Get_Iss_Discount. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Desconto_Iss(char* settingOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Iss_Discount(char* settingOut);

/* Returns the decimal places of quantities and prices (7 bytes: two 3-digit numbers, quantities
   first; 9 bytes hold a 4-digit answer). Also exported as TAVRO_Get_Decimal_Places. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Casas_Decimais(char* decimalsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Decimal_Places(char* decimalsOut);

/* Returns the printer's fourteen document counters in 6 digits each (85 bytes; counter k at
   offset 6(k-1): 1 COO, 2 CRZ, 3 CRO, 4 GNF, 5 CDC, 6 cancelled non-fiscal operations, 7 GRG, 8
   CCF, 9 cancelled coupons, 10 CFD, 13 documents not issued, 11, 12 and 14 the printer's own; a
   counter past 999999 widens its field, and 155 bytes hold any answer). Also exported as
   TAVRO_Get_Counters. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Contadores(char* countersOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Counters(char* countersOut);

/* Returns the printer's status words as text (21 bytes: five words of 4 hexadecimal digits:
   argument error, library result, printer status, fiscal status, return code). Also exported as
   TAVRO_Get_Printer_Status. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Impressora(char* statusOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Printer_Status(char* statusOut);

/* Returns the printer and fiscal status bits, the last return code and its message
   (printerStatusOut and fiscalStatusOut 17 bytes each, 16 characters 0 or 1 from bit 15 down;
   returnCodeOut 5 bytes, 4 hexadecimal digits; messageOut 61 bytes). Also exported as
   TAVRO_Get_Printer_StatusEX. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_ImpressoraEX(char* printerStatusOut, char* fiscalStatusOut, char* returnCodeOut, char* messageOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Printer_StatusEX(char* printerStatusOut, char* fiscalStatusOut, char* returnCodeOut, char* messageOut);

/* Returns the printer's grand total in cents (19 bytes: 18 digits; 21 bytes hold any answer of a
   printer of the second command set). Also exported as TAVRO_Get_GT. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_GT(char* grandTotalOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_GT(char* grandTotalOut);

/* Returns how many lines the printer has printed (10 bytes: 9 digits). Also exported as
   TAVRO_Get_Lines_Printed. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Lines_Printed(char* countOut);

/* Returns how many management report lines were printed (10 bytes: 9 digits). Also exported as
   TAVRO_Get_MR_Lines_Printed. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas_RG(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_MR_Lines_Printed(char* countOut);

/* Returns how many card voucher lines were printed (10 bytes: 9 digits). Also exported as
   TAVRO_Get_CCD_Lines_Printed. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas_CCD(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_CCD_Lines_Printed(char* countOut);

/* Returns how many sale message lines were printed (10 bytes: 9 digits). Also exported as
   TAVRO_Get_Sale_Messages_Printed, TAVRO_ObterLinhasImpressasVendas. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas_Vendas(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Sale_Messages_Printed(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_ObterLinhasImpressasVendas(char* countOut);

/* Returns how many payment message lines were printed (10 bytes: 9 digits). Also exported as
   TAVRO_Get_Payment_Messages_Printed, TAVRO_ObterLinhasImpressasPagtos. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Linhas_Impressas_Pagamentos(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Payment_Messages_Printed(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_ObterLinhasImpressasPagtos(char* countOut);

/* Returns how many items were sold (10 bytes: 9 digits). Also exported as
   TAVRO_Get_Total_Items_Sold. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Itens_Vendidos(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Total_Items_Sold(char* countOut);

/* Returns the fiscal memory's use and free room (19 bytes: two 9-digit numbers). Also exported
   as TAVRO_Get_Fiscal_Memory_Stats, TAVRO_ObterEstadoMemoriaFiscal. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Memoria_Fiscal(char* statsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Fiscal_Memory_Stats(char* statsOut);
TAVRO_API int TAVRO_CALL TAVRO_ObterEstadoMemoriaFiscal(char* statsOut);

/* Returns the detail-tape memory's use and free room (19 bytes: two 9-digit numbers). Also
   exported as TAVRO_Get_EJ_Stats. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_MFD(char* statsOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_EJ_Stats(char* statsOut);

/* Returns how many readings X were printed (10 bytes: 9 digits). Also exported as
   TAVRO_Get_Report_X_Printed, TAVRO_ObterTotalLeitXImpressas. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Leituras_X_Impressas(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Report_X_Printed(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_ObterTotalLeitXImpressas(char* countOut);

/* Returns the state of the printer's switches as one character, written without a terminator (1
   byte). Also exported as TAVRO_Get_Dipswitch_State. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Microchaves(char* stateOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Dipswitch_State(char* stateOut);

/* Returns the dates, times and counters of the current fiscal day (68 bytes: a date DDMMYYYY at
   0 and time HHMMSS at 8, a second date at 14 and time at 22, six 6-digit counters from 28, then
   three flags 1 or 0 at 64, 65 and 66; a counter past 999999 widens its field, and 98 bytes hold
   any answer). Also exported as TAVRO_Get_Journal_Data. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Jornada(char* dayDataOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Journal_Data(char* dayDataOut);

/* Returns how many characters fit on a printed line (4 bytes: 3 digits; 12 bytes hold any
   answer). Also exported as TAVRO_Get_Chars_Per_Line. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Caracteres_Linha(char* countOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Chars_Per_Line(char* countOut);

/* Returns the operator's name (21 bytes: at most 20 characters). Also exported as
   TAVRO_Get_Operator. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Operador(char* operatorOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Operator(char* operatorOut);

/* Returns the printer's command log and its length (logOut 271 bytes: at most 270 characters;
   lengthOut 4 bytes: 3 digits). Also exported as TAVRO_Get_Command_Log. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Log_Comandos(char* logOut, char* lengthOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Command_Log(char* logOut, char* lengthOut);

/* Returns the number of the last item sold (4 bytes: 3 digits; 12 bytes hold any answer). Also
   exported as TAVRO_Get_Last_Item_Number. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Numero_Ultimo_Item(char* itemNumberOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Last_Item_Number(char* itemNumberOut);

/* Returns the code, quantity, tax and values of an item of the open coupon (76 bytes: code 14
   characters at 0, quantity 8 digits at 14, unit 3 at 22, unit price 12 digits at 25, tax code 2
   at 37, then total, discount and surcharge in 12 digits each at 39, 51 and 63; a number wider
   than its field widens it, and 79 bytes hold any answer). Arguments: itemNumber number: the
   item's number in the open document, sent as its leading digits; null or a text that is no
   number refused. Also exported as TAVRO_Get_Item_Information. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Informacao_Item(const char* itemNumber, char* itemInfoOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Item_Information(const char* itemNumber, char* itemInfoOut);

/* Returns the state of the current document (up to 57 bytes: the kind in 2 digits, alone for
   kinds 00 and 02 to 04; for an open coupon (01) or non-fiscal receipt (05) eleven values follow
   in 6, 13, 13, 4, 4, 4, 2, 2, 2, 2 and 2 digits at 2, 8, 21, 34, 38, 42, 46, 48, 50, 52 and 54,
   the subtotal in cents the 13 digits at 8; a value wider than its field widens it, and 128
   bytes hold any answer). Also exported as TAVRO_Get_Ticket_Status. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Cupom(char* couponStateOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Ticket_Status(char* couponStateOut);

/* Returns the kind, number, time and value of the last document (31 bytes: kind 2 digits, date
   DDMMYYYY, time HHMMSS, value in cents 14 digits; a number wider than its field widens it, and
   48 bytes hold any answer). Also exported as TAVRO_Get_Last_Doc_Info, TAVRO_ObterInfoUltimoDoc. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Informacao_Ultimo_Documento(char* documentInfoOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Last_Doc_Info(char* documentInfoOut);
TAVRO_API int TAVRO_CALL TAVRO_ObterInfoUltimoDoc(char* documentInfoOut);

/* Writes 1 into enabledOut when the paper cut is on, else 0. Also exported as
   TAVRO_Get_Paper_Cut_Status. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Corte_Papel(int* enabledOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Paper_Cut_Status(int* enabledOut);

/* Writes 1 into enabledOut when the automatic reduction Z is on, else 0 (always 0 on a printer
   of the second command set). Also exported as TAVRO_Get_Report_Z_Auto_Mode. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_ReducaoZ_Automatica(int* enabledOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Report_Z_Auto_Mode(int* enabledOut);

/* Writes 1 into enabledOut when daylight-saving time is on, else 0. Also exported as
   TAVRO_Get_Day_Light_Saving_Mode. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Horario_Verao(int* enabledOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Day_Light_Saving_Mode(int* enabledOut);

/* Returns the library's version text as major.minor.patch, 4.1.0 today (6 bytes; 12 bytes hold
   any later version); needs no printer. Also exported as TAVRO_Get_DLL_Version. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Versao_DLL(char* versionOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_DLL_Version(char* versionOut);

/* Returns the version of the printer's basic software and its date (versionOut 9 bytes, dateOut
   9 bytes: 8 characters each). Also exported as TAVRO_Get_BasicSW_Version. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Versao_SWBasico(char* versionOut, char* dateOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_BasicSW_Version(char* versionOut, char* dateOut);

/* Returns the version of the printer's basic software with its date and time (versionOut 9
   bytes, dateOut 9 bytes, timeOut 7 bytes). Also exported as TAVRO_Get_BasicSW_VersionEX. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Versao_SWBasicoEX(char* versionOut, char* dateOut, char* timeOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_BasicSW_VersionEX(char* versionOut, char* dateOut, char* timeOut);

/* Returns the printer's national ECF code and the matching file name (codeOut 7 bytes: 6 digits;
   fileNameOut 33 bytes: the code, 14 characters of the serial number, the date DDMMYYYY and
   .txt); either output may be null. Also exported as TAVRO_Get_ECF_National_Code. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Codigo_Nacional_ECF(char* codeOut, char* fileNameOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_ECF_National_Code(char* codeOut, char* fileNameOut);

/* Returns the rounding-or-truncation setting and the manufacturing flag (roundingOut and
   manufacturingOut 2 bytes each: one character). Also exported as
   TAVRO_Get_Round_Trunc_Manufact, TAVRO_ObterArredondaTruncaFab. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Arredonda_Trunca_Fabricacao(char* roundingOut, char* manufacturingOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Round_Trunc_Manufact(char* roundingOut, char* manufacturingOut);
TAVRO_API int TAVRO_CALL TAVRO_ObterArredondaTruncaFab(char* roundingOut, char* manufacturingOut);

/* Returns the printer's firmware build and whether it has a key block. Arguments: buildOut the
   3-character firmware build text out (4 bytes); keyBlockOut the key-block flag out (int, 1 or
   0). */
TAVRO_API int TAVRO_CALL TAVRO_Get_Firmware_Build(char* buildOut, int* keyBlockOut);

/* Returns the printer's key block signed with the configured key, as 256 hexadecimal digits.
   Arguments: keyOut the signed key block out: 256 upper-case hexadecimal digits (at least 257
   bytes). */
TAVRO_API int TAVRO_CALL TAVRO_Get_DS_Key(char* keyOut);

/* Returns the message of a printer return code given as four hexadecimal characters; always
   returns 0, an unknown code giving "Erro nao existente na tabela.". Arguments: returnCode
   "0000" to "FFFF", a return code as four hexadecimal characters (lower case taken; only the
   first four read); a shorter text, null or a code the table lacks gives "Erro nao existente na
   tabela."; messageOut the message out (61 bytes hold the longest). Also exported as
   TAVRO_Get_Error_Message. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Mensagem_Erro(const char* returnCode, char* messageOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Error_Message(const char* returnCode, char* messageOut);

/* Returns the day's gross sale totals (grossSaleOut 24 bytes, secondTotalOut 19 bytes: from
   firmware 244 on at most 14 characters each, below it the first up to 23 characters and the
   second up to 18 digits). Also exported as TAVRO_Get_Gross_Sale. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Venda_Bruta(char* grossSaleOut, char* secondTotalOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Gross_Sale(char* grossSaleOut, char* secondTotalOut);

/* Returns the day's change total in cents (14 bytes: 13 digits). Also exported as
   TAVRO_Get_Total_Change. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Total_Troco(char* amountOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Total_Change(char* amountOut);

/* Not available: always returns 1. Arguments: reserved1 not read; reserved2 not read; reserved3
   not read; reserved4 not read. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Arquivo_MFD(const void* reserved1, const void* reserved2, const void* reserved3, const void* reserved4);

/* Returns the data of the last reduction Z (1,168 bytes: reduction date DDMMYYYY at 0 and time
   at 8, twelve 6-digit counters from 14 (COO at 20, CRZ at 26, CRO at 32), the grand total in 18
   digits at 86, nine 17-digit cancellation, discount and increase totals (ICMS, ISSQN,
   non-fiscal each) at 104, 24 tax-row codes of 5 characters at 257, 24 tax-row totals of 17
   digits at 383, 20 non-fiscal rows of a 13-digit total and 4-digit count at 817, the tax-row
   count in 2 digits at 1157 and the movement date at 1159). Also exported as
   TAVRO_Get_Data_Last_Report_Z. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Ultima_RZ(char* reductionDataOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Data_Last_Report_Z(char* reductionDataOut);

/* Returns the data of the last reduction Z in the wide form (1,488 bytes: the 1,167 characters
   of TAVRO_Obter_Dados_Ultima_RZ, the serial number in 20 at 1167 and 20 non-fiscal totaliser
   names of 15 characters at 1187, blanks where not known). Also exported as
   TAVRO_Get_Data_Last_Report_ZEX. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Dados_Ultima_RZEX(char* reductionDataOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Data_Last_Report_ZEX(char* reductionDataOut);

/* Returns the coding of the grand total (11 bytes: at most 10 characters). Also exported as
   TAVRO_Get_GT_Code. */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Codigo_GT(char* codeOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_GT_Code(char* codeOut);

/* Adds a tax rate to the printer's table, ICMS or, when isService is not 0, ISS. Arguments: rate
   number: the rate in hundredths of a percent ("1800" for 18%), 9999 at most (more, or a text
   that is no number, refused), sent as its leading digits; on the second command set the first
   free place of 1 to 30 takes it; isService 0 an ICMS rate, any other value an ISSQN rate. Also
   exported as TAVRO_Add_Vat, TAVRO_Adicionar_Aliquota. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Aliquota(const char* rate, int isService);
TAVRO_API int TAVRO_CALL TAVRO_Add_Vat(const char* rate, int isService);
TAVRO_API int TAVRO_CALL TAVRO_Adicionar_Aliquota(const char* rate, int isService);

/* Adds a management report to the printer's table. Arguments: description the report's name: at
   most 40 characters, longer cut (15 on the second command set, where the first free place of 1
   to 30 takes it); null refused. Also exported as TAVRO_Add_Manager_Report,
   TAVRO_Adicionar_Relatorio_Gerencial. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Relatorio_Gerencial(const char* description);
TAVRO_API int TAVRO_CALL TAVRO_Add_Manager_Report(const char* description);
TAVRO_API int TAVRO_CALL TAVRO_Adicionar_Relatorio_Gerencial(const char* description);

/* Programs a payment method at the given position; linked ones may open a card voucher.
   Arguments: linked 1 (any value but 0) the method may take card vouchers, 0 it may not;
   paymentNumber position: the payment method's place in the printer's table, sent as its leading
   digits; null or a text that is no number refused; the second command set takes 0 to 20 and
   refuses more (parameter error 0A02); description the method's name: at most 40 characters,
   longer cut (15 on the second command set, where a '|' prints as a blank); null refused. Also
   exported as TAVRO_Add_Payment, TAVRO_Adicionar_Forma_Pagamento. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Forma_Pagamento(int linked, const char* paymentNumber, const char* description);
TAVRO_API int TAVRO_CALL TAVRO_Add_Payment(int linked, const char* paymentNumber, const char* description);
TAVRO_API int TAVRO_CALL TAVRO_Adicionar_Forma_Pagamento(int linked, const char* paymentNumber, const char* description);

/* Adds a payment method at the first free position. Arguments: linked 1 (any value but 0) the
   method may take card vouchers, 0 it may not; description the method's name: at most 40
   characters, longer cut (15 on the second command set); null refused; a table without a free
   place returns 1 (050C in TAVRO_Obter_Estado_ImpressoraEX). Also exported as
   TAVRO_Add_PaymentEX, TAVRO_Adicionar_Forma_PagamentoEX. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Forma_PagamentoEX(int linked, const char* description);
TAVRO_API int TAVRO_CALL TAVRO_Add_PaymentEX(int linked, const char* description);
TAVRO_API int TAVRO_CALL TAVRO_Adicionar_Forma_PagamentoEX(int linked, const char* description);

/* Adds a non-fiscal totaliser and returns its number. Arguments: description the totaliser's
   name: at most 40 characters, longer cut (15 on the second command set, where the first free
   place of 1 to 30 takes it); null refused; numberOut receives the totaliser's number. Also
   exported as TAVRO_Add_NonFiscal_Totalizer, TAVRO_Adicionar_Totalizador_NaoFiscal,
   TAVRO_ConfigTotalizadorNaoFiscal. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Totalizador_NaoFiscal(const char* description, int* numberOut);
TAVRO_API int TAVRO_CALL TAVRO_Add_NonFiscal_Totalizer(const char* description, int* numberOut);
TAVRO_API int TAVRO_CALL TAVRO_Adicionar_Totalizador_NaoFiscal(const char* description, int* numberOut);
TAVRO_API int TAVRO_CALL TAVRO_ConfigTotalizadorNaoFiscal(const char* description, int* numberOut);

/* Turns the paper cut at the end of documents on or off. Arguments: enable 0 off, any other
   value on. Also exported as TAVRO_Configurar_Corte_Papel, TAVRO_Setup_Paper_Cut. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Corte_Papel(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Corte_Papel(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Setup_Paper_Cut(int enable);

/* Switches daylight-saving time on or off, whichever it is not. Also exported as
   TAVRO_Day_Light_Saving_Mode, TAVRO_Horario_Verao. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Horario_Verao(void);
TAVRO_API int TAVRO_CALL TAVRO_Day_Light_Saving_Mode(void);
TAVRO_API int TAVRO_CALL TAVRO_Horario_Verao(void);

/* Sets the number of lines fed between documents. Arguments: lineCount count: the blank lines
   between documents, sent as its leading digits; null or a text that is no number refused; the
   second command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_ConfigEspacoEntreDocs, TAVRO_Configurar_Linhas_Entre_Documentos,
   TAVRO_Set_Lines_Between_Tickets. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Espaco_Entre_Documentos(const char* lineCount);
TAVRO_API int TAVRO_CALL TAVRO_ConfigEspacoEntreDocs(const char* lineCount);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Linhas_Entre_Documentos(const char* lineCount);
TAVRO_API int TAVRO_CALL TAVRO_Set_Lines_Between_Tickets(const char* lineCount);

/* Sets the spacing between printed lines to spacing, a whole number as decimal text in the
   printer's own line-spacing steps (the library's first printer call sets 30, 36, 38 or 40 by
   the FlagTV setting; the emulated printer takes 0 to 255 and refuses a text that is not a
   number with return code 0208). Arguments: spacing number: the spacing in the printer's own
   steps, sent as its leading digits; null or a text that is no number refused; the second
   command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_Configurar_Espaco_Entre_Linhas, TAVRO_Set_Spaces_Between_Lines. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Espaco_Entre_Linhas(const char* spacing);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Espaco_Entre_Linhas(const char* spacing);
TAVRO_API int TAVRO_CALL TAVRO_Set_Spaces_Between_Lines(const char* spacing);

/* Loads the logo printed at the top of documents from a bitmap given as hexadecimal characters,
   the second argument counting those characters. Arguments: bitmap the bitmap as hexadecimal
   characters, at most 1,441 of them, longer cut; null refused; hexCharCount how many hexadecimal
   characters the bitmap holds, sent as decimal text (a negative count as 0); text a text sent
   with the bitmap as given; null refused; the second command set has no such command (result 1,
   nothing sent). Also exported as TAVRO_Config_Bitmap, TAVRO_Configurar_Logotipo. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Logotipo(const char* bitmap, int hexCharCount, const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Config_Bitmap(const char* bitmap, int hexCharCount, const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Logotipo(const char* bitmap, int hexCharCount, const char* text);

/* Turns the printing of the logo on or off. Arguments: enable 0 off, any other value on; the
   second command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_Impressao_Logotipo, TAVRO_Print_Bitmap. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Logotipo(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Impressao_Logotipo(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Print_Bitmap(int enable);

/* Sets how the logo is printed; 0 turns it off. Arguments: mode 0 off, 1 on, any other value the
   printer's second logo form (firmware 300 and newer; older firmware takes any value but 0 as
   on); the second command set has no such command (result 1, nothing sent). */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_LogotipoEX(int mode);

/* Turns the printer's automatic reduction Z on or off and keeps the choice in the library's
   settings (RZ_Automatica); a printer of the second command set has none to set and gets 1 with
   nothing sent. Arguments: enable 0 off, any other value on (2, -1 and 256 turn it on as 1
   does). Also exported as TAVRO_Print_RZ_Auto. */
TAVRO_API int TAVRO_CALL TAVRO_Config_ReducaoZ_Automatica(int enable);
TAVRO_API int TAVRO_CALL TAVRO_Print_RZ_Auto(int enable);

/* Sets the operator's name printed on documents. Arguments: operatorName the operator's name: at
   most 20 characters, longer cut without a word (a 200-character name returns 0 and sends its
   first 20), blanks at either end removed on the native set; null refused. Also exported as
   TAVRO_Config_Operator, TAVRO_Configurar_Operador. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Operador(const char* operatorName);
TAVRO_API int TAVRO_CALL TAVRO_Config_Operator(const char* operatorName);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Operador(const char* operatorName);

/* Sets the operator's name; a non-zero flag sends it only when it differs from the current one.
   Arguments: operatorName the operator's name: at most 20 characters, longer cut without a word,
   blanks at either end removed on the native set; null refused; onlyWhenChanged 1 (any value but
   0) sends nothing when the operator is already that one, 0 always sends; printers below
   firmware 244, and the second command set, always send. Also exported as
   TAVRO_Config_OperatorEX, TAVRO_Configurar_OperadorEX. */
TAVRO_API int TAVRO_CALL TAVRO_Config_OperadorEX(const char* operatorName, int onlyWhenChanged);
TAVRO_API int TAVRO_CALL TAVRO_Config_OperatorEX(const char* operatorName, int onlyWhenChanged);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_OperadorEX(const char* operatorName, int onlyWhenChanged);

/* Sets the printer's serial speed (9600, 19200, 38400, 57600 or 115200). Arguments: speed
   "9600", "19200", "38400", "57600" or "115200" exactly (bit/s); any other text is refused with
   nothing sent (parameter error 0A01), as is null (0101), also on the second command set, which
   has no such command (a speed it would take: result 1, nothing sent). Also exported as
   TAVRO_Config_Serial_Port, TAVRO_Configurar_Porta_Serial. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Serial_Impressora(const char* speed);
TAVRO_API int TAVRO_CALL TAVRO_Config_Serial_Port(const char* speed);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Porta_Serial(const char* speed);

/* Sets the printer's clock. Arguments: dateText DDMMYYYY or DDMMYY, sent to the printer as given
   (not checked: the printer refuses a date it cannot read); null refused; the second command set
   refuses more than 8 characters or a '|' (parameter error 0901); timeText HHMMSS, sent as
   given; null refused; the second command set refuses more than 6 characters or a '|' (0902);
   daylightSaving 1 (any value but 0) the time given is daylight-saving time, 0 it is not. Also
   exported as TAVRO_Set_Clock. */
TAVRO_API int TAVRO_CALL TAVRO_Ajustar_Relogio(const char* dateText, const char* timeText, int daylightSaving);
TAVRO_API int TAVRO_CALL TAVRO_Set_Clock(const char* dateText, const char* timeText, int daylightSaving);

/* Loads the signature key into the printer. Arguments: key the key text as the printer takes it:
   at most 520 characters, longer cut; null refused; the second command set has no such command
   (result 1, nothing sent). */
TAVRO_API int TAVRO_CALL TAVRO_Set_DS_Key(const char* key);

/* Loads the signature key into the printer and returns the fields of its answer (replyField1Out
   33 bytes, replyField2Out 21, replyField3Out 21, replyField4Out 11, replyField5Out 9).
   Arguments: key the key text as the printer takes it: at most 520 characters, longer cut; null
   refused; the second command set has no such command (result 1, nothing sent). */
TAVRO_API int TAVRO_CALL TAVRO_Set_DS_KeyEX(const char* key, char* replyField1Out, char* replyField2Out, char* replyField3Out, char* replyField4Out, char* replyField5Out);

/* Enables the signature key loaded into the printer. Arguments: key the key text, sent as given;
   null refused; the second command set has no such command (result 1, nothing sent). */
TAVRO_API int TAVRO_CALL TAVRO_Enable_DS_Key(const char* key);

/* Sets the currency symbol the printer uses. Arguments: symbol the symbol ("R$"), sent as given;
   null refused; the second command set has no such command (result 1, nothing sent)
   (TAVRO_DKR_ECF_Config_Simbolo_Moeda serves it). Also exported as
   TAVRO_Configurar_Simbolo_Moeda. */
TAVRO_API int TAVRO_CALL TAVRO_Set_Currency_Symbol(const char* symbol);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Simbolo_Moeda(const char* symbol);

/* Starts a new detail-tape memory in the printer. Also exported as TAVRO_Iniciar_Nova_MFD. */
TAVRO_API int TAVRO_CALL TAVRO_Set_New_MFD(void);
TAVRO_API int TAVRO_CALL TAVRO_Iniciar_Nova_MFD(void);

/* Confirms the fiscalisation data sent to the printer. Also exported as TAVRO_ConfigConfirmFisc,
   TAVRO_Config_Confirma_Fiscalizacao. */
TAVRO_API int TAVRO_CALL TAVRO_Confirm_Fiscalize(void);
TAVRO_API int TAVRO_CALL TAVRO_ConfigConfirmFisc(void);
TAVRO_API int TAVRO_CALL TAVRO_Config_Confirma_Fiscalizacao(void);

/* Confirms the fiscalisation data and returns the fields of the printer's answer (replyField1Out
   33 bytes, replyField2Out 21, replyField3Out 21, replyField4Out 11, replyField5Out 9,
   replyField6Out 9). Also exported as TAVRO_ConfigConfirmFiscEX,
   TAVRO_Config_Confirma_FiscalizacaoEX. */
TAVRO_API int TAVRO_CALL TAVRO_Confirm_FiscalizeEX(char* replyField1Out, char* replyField2Out, char* replyField3Out, char* replyField4Out, char* replyField5Out, char* replyField6Out);
TAVRO_API int TAVRO_CALL TAVRO_ConfigConfirmFiscEX(char* replyField1Out, char* replyField2Out, char* replyField3Out, char* replyField4Out, char* replyField5Out, char* replyField6Out);
TAVRO_API int TAVRO_CALL TAVRO_Config_Confirma_FiscalizacaoEX(char* replyField1Out, char* replyField2Out, char* replyField3Out, char* replyField4Out, char* replyField5Out, char* replyField6Out);

/* Sends the fiscalisation data to the printer. Arguments: field1 the first field of the
   fiscalisation command, sent as given; field2 the second, likewise; field3 the third; field4
   the fourth; field5 the fifth; field6 the sixth; null refused; the second command set has no
   such command (result 1, nothing sent). Also exported as TAVRO_Config_Dados_Fiscalizacao. */
TAVRO_API int TAVRO_CALL TAVRO_Fiscalize(const char* field1, const char* field2, const char* field3, const char* field4, const char* field5, const char* field6);
TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_Fiscalizacao(const char* field1, const char* field2, const char* field3, const char* field4, const char* field5, const char* field6);

/* Sends the fiscalisation data to the printer in the form its generation needs. Arguments:
   field1 the first field of the fiscalisation command, sent as given; field2 the second,
   likewise; field3 the third; field4 the fourth (null sent empty); field5 the fifth; field6 the
   sixth; null refused but for the fourth; the command's form follows the printer's generation;
   the second command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_ConfigDadosFiscalizacaoEX, TAVRO_Config_Dados_FiscalizacaoEX. */
TAVRO_API int TAVRO_CALL TAVRO_FiscalizeEX(const char* field1, const char* field2, const char* field3, const char* field4, const char* field5, const char* field6);
TAVRO_API int TAVRO_CALL TAVRO_ConfigDadosFiscalizacaoEX(const char* field1, const char* field2, const char* field3, const char* field4, const char* field5, const char* field6);
TAVRO_API int TAVRO_CALL TAVRO_Config_Dados_FiscalizacaoEX(const char* field1, const char* field2, const char* field3, const char* field4, const char* field5, const char* field6);

/* Enables the fiscalisation of the printer. Arguments: text the text of the enabling command,
   sent as given; null refused; the second command set has no such command (result 1, nothing
   sent). Also exported as TAVRO_ConfigHabilitaFisc, TAVRO_Config_Habilita_Fiscalizacao. */
TAVRO_API int TAVRO_CALL TAVRO_Enable_Fiscalize(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_ConfigHabilitaFisc(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Fiscalizacao(const char* text);

/* Adds the owner's municipal registration. Arguments: municipalRegistration the municipal
   registration, sent as given; null refused; the second command set has no such command (result
   1, nothing sent). Also exported as TAVRO_Config_Adiciona_IM. */
TAVRO_API int TAVRO_CALL TAVRO_Config_IM(const char* municipalRegistration);
TAVRO_API int TAVRO_CALL TAVRO_Config_Adiciona_IM(const char* municipalRegistration);

/* Sets the decimal places of quantities and prices. Arguments: quantityDecimals count: the
   decimals of quantities, sent as its leading digits; priceDecimals count: the decimals of
   prices, likewise; null or a text that is no number refused; the second command set has no such
   command (result 1, nothing sent). Also exported as TAVRO_Config_Casas_Decimais. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Decimal_Places(const char* quantityDecimals, const char* priceDecimals);
TAVRO_API int TAVRO_CALL TAVRO_Config_Casas_Decimais(const char* quantityDecimals, const char* priceDecimals);

/* Sets rounding or truncation (T) and the manufacturing flag. Arguments: roundingMode "T" (any
   text beginning with T) truncation, any other rounding; sent as given with the choice;
   manufacturing the manufacturing field, sent as given; null refused; the second command set has
   no such command (result 1, nothing sent). Also exported as TAVRO_ConfigArredondaTruncaFab,
   TAVRO_Config_Arredonda_Trunca_Fabricacao. */
TAVRO_API int TAVRO_CALL TAVRO_Config_Round_Trunc_Manufact(const char* roundingMode, const char* manufacturing);
TAVRO_API int TAVRO_CALL TAVRO_ConfigArredondaTruncaFab(const char* roundingMode, const char* manufacturing);
TAVRO_API int TAVRO_CALL TAVRO_Config_Arredonda_Trunca_Fabricacao(const char* roundingMode, const char* manufacturing);

/* Sets the owner's header lines and data. Arguments: clicheLine1 header line 1: at most 40
   characters (56 on a third-generation printer), longer cut; clicheLine2 line 2: the same;
   clicheLine3 line 3: the same; clicheLine4 line 4: the same; extraText1 the first added text,
   sent as given; extraText2 the second, likewise; null refused; the second command set has no
   such command (result 1, nothing sent). Also exported as TAVRO_Config_User. */
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Usuario(const char* clicheLine1, const char* clicheLine2, const char* clicheLine3, const char* clicheLine4, const char* extraText1, const char* extraText2);
TAVRO_API int TAVRO_CALL TAVRO_Config_User(const char* clicheLine1, const char* clicheLine2, const char* clicheLine3, const char* clicheLine4, const char* extraText1, const char* extraText2);

/* Deletes the tax rate at the given position. Arguments: position position: the row's place in
   the printer's table, sent as its leading digits ("01" as "01"); null or a text that is no
   number refused; the second command set has no such command (result 1, nothing sent). Also
   exported as TAVRO_Excluir_Aliquota. */
TAVRO_API int TAVRO_CALL TAVRO_Delete_Vat(const char* position);
TAVRO_API int TAVRO_CALL TAVRO_Excluir_Aliquota(const char* position);

/* Deletes the management report at the given position. Arguments: position position: the row's
   place in the printer's table, sent as its leading digits ("01" as "01"); null or a text that
   is no number refused; the second command set has no such command (result 1, nothing sent).
   Also exported as TAVRO_ExcluirRelatGerenc, TAVRO_Excluir_Relatorio_Gerencial. */
TAVRO_API int TAVRO_CALL TAVRO_Delete_Manager_Report(const char* position);
TAVRO_API int TAVRO_CALL TAVRO_ExcluirRelatGerenc(const char* position);
TAVRO_API int TAVRO_CALL TAVRO_Excluir_Relatorio_Gerencial(const char* position);

/* Deletes the payment method at the given position. Arguments: position position: the row's
   place in the printer's table, sent as its leading digits ("01" as "01"); null or a text that
   is no number refused; the second command set has no such command (result 1, nothing sent).
   Also exported as TAVRO_Excluir_Forma_Pagamento. */
TAVRO_API int TAVRO_CALL TAVRO_Delete_Payment(const char* position);
TAVRO_API int TAVRO_CALL TAVRO_Excluir_Forma_Pagamento(const char* position);

/* Deletes the non-fiscal totaliser at the given position. Arguments: position position: the
   row's place in the printer's table, sent as its leading digits ("01" as "01"); null or a text
   that is no number refused; the second command set has no such command (result 1, nothing
   sent). Also exported as TAVRO_Excluir_NaoFiscal. */
TAVRO_API int TAVRO_CALL TAVRO_Delete_Non_Fiscal(const char* position);
TAVRO_API int TAVRO_CALL TAVRO_Excluir_NaoFiscal(const char* position);

/* Allows or forbids discounts on ISS items. Arguments: allow 1 allows discounts on ISSQN items,
   any other value forbids them; the second command set has no such command (result 1, nothing
   sent). Also exported as TAVRO_Config_ISS_Discount. */
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Desconto_ISS(int allow);
TAVRO_API int TAVRO_CALL TAVRO_Config_ISS_Discount(int allow);

/* Sets the currency names written on checks. Arguments: singularName the currency's name in the
   singular ("Real"): at most 20 characters, longer cut; empty or null refused; pluralName in the
   plural ("Reais"), likewise; on a printer whose model is not a QX-R5000 the call returns 1
   (0307 in TAVRO_Obter_Estado_ImpressoraEX) and sends nothing; the second command set has no
   such command (result 1, nothing sent). Also exported as TAVRO_Configurar_Moeda_Cheque,
   TAVRO_Setup_Check_Currency. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Configurar_Moeda(const char* singularName, const char* pluralName);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Moeda_Cheque(const char* singularName, const char* pluralName);
TAVRO_API int TAVRO_CALL TAVRO_Setup_Check_Currency(const char* singularName, const char* pluralName);

/* Sets the first group of check layout positions of a bank. Arguments: bank number: the bank's
   number, sent as its leading digits; empty, null or a text that is no number refused; position1
   position: a place on the check, sent as its leading digits (empty sent empty); position2
   position: a place on the check, sent as its leading digits (empty sent empty); position3
   position: a place on the check, sent as its leading digits (empty sent empty); position4
   position: a place on the check, sent as its leading digits (empty sent empty); position5
   position: a place on the check, sent as its leading digits (empty sent empty); position6
   position: a place on the check, sent as its leading digits (empty sent empty); null or a text
   that is no number refused; on a printer whose model is not a QX-R5000 the call returns 1 (0307
   in TAVRO_Obter_Estado_ImpressoraEX) and sends nothing; the second command set has no such
   command (result 1, nothing sent). Also exported as TAVRO_ChequeConfigParametros1,
   TAVRO_Config_Param01, TAVRO_Configurar_Parametros1. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Configurar_Parametros1(const char* bank, const char* position1, const char* position2, const char* position3, const char* position4, const char* position5, const char* position6);
TAVRO_API int TAVRO_CALL TAVRO_ChequeConfigParametros1(const char* bank, const char* position1, const char* position2, const char* position3, const char* position4, const char* position5, const char* position6);
TAVRO_API int TAVRO_CALL TAVRO_Config_Param01(const char* bank, const char* position1, const char* position2, const char* position3, const char* position4, const char* position5, const char* position6);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Parametros1(const char* bank, const char* position1, const char* position2, const char* position3, const char* position4, const char* position5, const char* position6);

/* Sets the second group of check layout positions of a bank. Arguments: bank number: the bank's
   number, sent as its leading digits; empty, null or a text that is no number refused; position1
   position: a place on the check, sent as its leading digits; position2 position: a place on the
   check, sent as its leading digits; position3 position: a place on the check, sent as its
   leading digits; position4 position: a place on the check, sent as its leading digits;
   position5 position: a place on the check, sent as its leading digits; position6 position: a
   place on the check, sent as its leading digits; position7 position: a place on the check, sent
   as its leading digits; position8 position: a place on the check, sent as its leading digits;
   position9 position: a place on the check, sent as its leading digits; empty, null or a text
   that is no number refused; on a printer whose model is not a QX-R5000 the call returns 1 (0307
   in TAVRO_Obter_Estado_ImpressoraEX) and sends nothing; the second command set has no such
   command (result 1, nothing sent). Also exported as TAVRO_ChequeConfigParametros2,
   TAVRO_Config_Param02, TAVRO_Configurar_Parametros2. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Configurar_Parametros2(const char* bank, const char* position1, const char* position2, const char* position3, const char* position4, const char* position5, const char* position6, const char* position7, const char* position8, const char* position9);
TAVRO_API int TAVRO_CALL TAVRO_ChequeConfigParametros2(const char* bank, const char* position1, const char* position2, const char* position3, const char* position4, const char* position5, const char* position6, const char* position7, const char* position8, const char* position9);
TAVRO_API int TAVRO_CALL TAVRO_Config_Param02(const char* bank, const char* position1, const char* position2, const char* position3, const char* position4, const char* position5, const char* position6, const char* position7, const char* position8, const char* position9);
TAVRO_API int TAVRO_CALL TAVRO_Configurar_Parametros2(const char* bank, const char* position1, const char* position2, const char* position3, const char* position4, const char* position5, const char* position6, const char* position7, const char* position8, const char* position9);

/* Prints a check. Arguments: bank number: the bank's number, sent as its leading digits; empty,
   null or a text that is no number refused; amount number: the amount in cents, its leading
   digits ("12abc" is 12), 0 to 2147483647; empty, null, a decimal mark or more refused;
   amountMode 3 the amount has three decimals (its last digit is cut: it is divided by ten), any
   other value two; payee the payee: at most 59 characters, longer cut; city the city: at most
   30, longer cut; dateText DD/MM/YYYY or any text: the date line printed on the check as given,
   at most 56 characters, longer cut; extraText a text printed right-aligned in 56 columns, what
   passes them on a second line, whole; null refused for each text; on a printer whose model is
   not a QX-R5000 the call returns 1 (0307 in TAVRO_Obter_Estado_ImpressoraEX) and sends nothing;
   the second command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_Imprimir_Cheque, TAVRO_Print_Check. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Imprimir(const char* bank, const char* amount, int amountMode, const char* payee, const char* city, const char* dateText, const char* extraText);
TAVRO_API int TAVRO_CALL TAVRO_Imprimir_Cheque(const char* bank, const char* amount, int amountMode, const char* payee, const char* city, const char* dateText, const char* extraText);
TAVRO_API int TAVRO_CALL TAVRO_Print_Check(const char* bank, const char* amount, int amountMode, const char* payee, const char* city, const char* dateText, const char* extraText);

/* Prints a check using the bank's layout from the layout file. Arguments: bank number: the bank
   whose line of the layout file poscheque.dat gives the positions (bank 1's line when it has
   none); empty, null or a text that is no number refused; the file is read from the folder
   TAVRO_Cheque_Set_Path gave, else from the current folder, then the data folder; without it the
   call returns 1 (3002 in TAVRO_Obter_Estado_ImpressoraEX); amount number: the amount in cents,
   its leading digits, 0 to 2147483647; empty, null, a decimal mark or more refused; amountMode 3
   the amount has three decimals (its last digit is cut: it is divided by ten), any other value
   two; payee the payee: at most 59 characters, longer cut; city the city: at most 30, longer cut
   (a shorter one moves the layout's positions left); dateText DD/MM/YYYY or any text: the date
   line printed as given, at most 56 characters, longer cut; extraText a text printed
   right-aligned in 56 columns, what passes them on a second line, whole; null refused for each
   text; the second command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_Imprimir_ChequeEX, TAVRO_Print_CheckEX. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_ImprimirEX(const char* bank, const char* amount, int amountMode, const char* payee, const char* city, const char* dateText, const char* extraText);
TAVRO_API int TAVRO_CALL TAVRO_Imprimir_ChequeEX(const char* bank, const char* amount, int amountMode, const char* payee, const char* city, const char* dateText, const char* extraText);
TAVRO_API int TAVRO_CALL TAVRO_Print_CheckEX(const char* bank, const char* amount, int amountMode, const char* payee, const char* city, const char* dateText, const char* extraText);

/* Prepares the check station for an endorsement. Also exported as TAVRO_Check_Prepare_Paper,
   TAVRO_Preparar_Endosso_Cheque. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Preparar_Endosso(void);
TAVRO_API int TAVRO_CALL TAVRO_Check_Prepare_Paper(void);
TAVRO_API int TAVRO_CALL TAVRO_Preparar_Endosso_Cheque(void);

/* Selects the check station for printing. Arguments: firstText the first text of the station
   command, sent as given; empty or null refused; secondText the second, likewise; station 0 or
   1, the document station's form sent to the printer (any other value is refused, 0211); on a
   printer whose model is not a QX-R5000 the call returns 1 (0307 in
   TAVRO_Obter_Estado_ImpressoraEX) and sends nothing; the second command set has no such command
   (result 1, nothing sent). Also exported as TAVRO_Check_Print_Station. */
TAVRO_API int TAVRO_CALL TAVRO_Endosso_Estacao_Cheque(const char* firstText, const char* secondText, int station);
TAVRO_API int TAVRO_CALL TAVRO_Check_Print_Station(const char* firstText, const char* secondText, int station);

/* Selects the check station for printing. Arguments: firstText the first text of the station
   command, sent as given; empty or null refused; secondText the second, likewise; station 0 or
   1, the document station's form sent to the printer (any other value is refused, 0211); on a
   printer whose model is not a QX-R5000 the call returns 1 (0307 in
   TAVRO_Obter_Estado_ImpressoraEX) and sends nothing; the second command set has no such command
   (result 1, nothing sent). Also exported as TAVRO_Check_Endorsement_Print_Station. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Endosso_Estacao(const char* firstText, const char* secondText, int station);
TAVRO_API int TAVRO_CALL TAVRO_Check_Endorsement_Print_Station(const char* firstText, const char* secondText, int station);

/* Prints a line on the check station and ejects the document. Arguments: firstText the first
   text of the station command, sent as given; empty or null refused; secondText the second,
   likewise; station 0 or 1, the document station's form sent to the printer (any other value is
   refused, 0211); line the line printed on the document: at most 40 characters, longer cut;
   empty or null refused; the second command set has no such command (result 1, nothing sent).
   Also exported as TAVRO_Check_Print_StationEX. */
TAVRO_API int TAVRO_CALL TAVRO_Endosso_Estacao_ChequeEX(const char* firstText, const char* secondText, int station, const char* line);
TAVRO_API int TAVRO_CALL TAVRO_Check_Print_StationEX(const char* firstText, const char* secondText, int station, const char* line);

/* Prints a line on the check station and ejects the document. Arguments: firstText the first
   text of the station command, sent as given; empty or null refused; secondText the second,
   likewise; station 0 or 1, the document station's form sent to the printer (any other value is
   refused, 0211); line the line printed on the document: at most 40 characters, longer cut;
   empty or null refused; the second command set has no such command (result 1, nothing sent).
   Also exported as TAVRO_Check_Endorsement_Print_StationEX. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Endosso_EstacaoEX(const char* firstText, const char* secondText, int station, const char* line);
TAVRO_API int TAVRO_CALL TAVRO_Check_Endorsement_Print_StationEX(const char* firstText, const char* secondText, int station, const char* line);

/* Prints an endorsement line on the check station, then ejects as the mode says. Arguments:
   firstText the first text of the station command, sent as given; empty or null refused;
   secondText the second, likewise; station 0 or 1, the document station's form sent to the
   printer (any other value is refused, 0211); line the line printed on the document: at most 40
   characters, longer cut; empty or null refused; ejectMode 0 ejects the document with its
   parameters, any other value without; the second command set has no such command (result 1,
   nothing sent). Also exported as TAVRO_Check_Endorsement_Print_StationCFG. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Endosso_EstacaoCFG(const char* firstText, const char* secondText, int station, const char* line, int ejectMode);
TAVRO_API int TAVRO_CALL TAVRO_Check_Endorsement_Print_StationCFG(const char* firstText, const char* secondText, int station, const char* line, int ejectMode);

/* Prints an endorsement text on the check. Arguments: text the text printed on the check: at
   most 40 characters, longer cut; empty or null refused; on a printer whose model is not a
   QX-R5000 the call returns 1 (0307 in TAVRO_Obter_Estado_ImpressoraEX) and sends nothing; the
   second command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_Check_Print_Text_Line, TAVRO_Imprimir_Endosso_Cheque. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Imprimir_Endosso(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Check_Print_Text_Line(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Imprimir_Endosso_Cheque(const char* text);

/* Ejects the check from the station. Also exported as TAVRO_Check_Eject_Paper,
   TAVRO_Ejetar_Endosso_Cheque. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Ejetar_Endosso(void);
TAVRO_API int TAVRO_CALL TAVRO_Check_Eject_Paper(void);
TAVRO_API int TAVRO_CALL TAVRO_Ejetar_Endosso_Cheque(void);

/* Cancels the check printing in progress. Also exported as TAVRO_Cancelar_Impressao_Cheque,
   TAVRO_Check_Cancel. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Cancelar_Impressao(void);
TAVRO_API int TAVRO_CALL TAVRO_Cancelar_Impressao_Cheque(void);
TAVRO_API int TAVRO_CALL TAVRO_Check_Cancel(void);

/* Reads the CMC7 line of the check in the station (the buffer needs 256 bytes). Arguments:
   micrOut the CMC7 text out (256 bytes). Also exported as TAVRO_Check_Read_MICR,
   TAVRO_Ler_Codigo_Cheque. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Ler_MICR(char* micrOut);
TAVRO_API int TAVRO_CALL TAVRO_Check_Read_MICR(char* micrOut);
TAVRO_API int TAVRO_CALL TAVRO_Ler_Codigo_Cheque(char* micrOut);

/* Sets the folder of the check layout file; the file name is put right after the text, so the
   folder ends with its separator ("/var/pos/"). Arguments: folder the folder text, used as given
   with the file name poscheque.dat right after it: at most 1,024 characters, longer cut; empty
   or null refused (0101 or 0601); kept until the library is unloaded. Also exported as
   TAVRO_Check_Set_Path. */
TAVRO_API int TAVRO_CALL TAVRO_Cheque_Set_Path(const char* folder);
TAVRO_API int TAVRO_CALL TAVRO_Check_Set_Path(const char* folder);

/* Loads the image printed on authentications; 0 turns it off. Arguments: enable 0 turns the
   bitmap off, any other value on; bitmap the bitmap as the printer takes it, sent as given (null
   sent empty; not read with enable 0); secondField the command's second field, likewise; the
   second command set has no such command (result 1, nothing sent). */
TAVRO_API int TAVRO_CALL TAVRO_Config_Aut_Bitmap(int enable, const char* bitmap, const char* secondField);

/* Opens the cash drawer. Arguments: drawer '1' or any character: not read, the printer's one
   drawer opens. Also exported as TAVRO_Abrir_Gaveta, TAVRO_Open_Cash_Drawer. */
TAVRO_API int TAVRO_CALL TAVRO_Gaveta_Abrir(char drawer);
TAVRO_API int TAVRO_CALL TAVRO_Abrir_Gaveta(char drawer);
TAVRO_API int TAVRO_CALL TAVRO_Open_Cash_Drawer(char drawer);

/* Opens the cash drawer. Also exported as TAVRO_Printer_Open_Cash_Drawer. */
TAVRO_API int TAVRO_CALL TAVRO_Impressora_Abrir_Gaveta(void);
TAVRO_API int TAVRO_CALL TAVRO_Printer_Open_Cash_Drawer(void);

/* Writes the state of the cash drawer into openOut: 1 open, 0 closed; the second command set has
   no such query (result 1). Also exported as TAVRO_Get_Cash_Drawer_State,
   TAVRO_Obter_Estado_Gaveta. */
TAVRO_API int TAVRO_CALL TAVRO_Gaveta_Obter_Estado(int* openOut);
TAVRO_API int TAVRO_CALL TAVRO_Get_Cash_Drawer_State(int* openOut);
TAVRO_API int TAVRO_CALL TAVRO_Obter_Estado_Gaveta(int* openOut);

/* Cuts the paper. Also exported as TAVRO_Printer_Paper_Cut. */
TAVRO_API int TAVRO_CALL TAVRO_Impressora_Cortar_Papel(void);
TAVRO_API int TAVRO_CALL TAVRO_Printer_Paper_Cut(void);

/* Feeds the paper by the given number of lines. Arguments: lineCount the number of lines, taken
   as an unsigned 32-bit number modulo 100 on the native printer (100 feeds nothing, 250 feeds
   50, 256 feeds 56, -1 feeds 95); on a printer of the second command set sent as it is in its
   data query (35, lines). Also exported as TAVRO_Printer_Paper_Feed. */
TAVRO_API int TAVRO_CALL TAVRO_Impressora_Avancar_Papel(int lineCount);
TAVRO_API int TAVRO_CALL TAVRO_Printer_Paper_Feed(int lineCount);

/* Prints an authentication on a slip. Arguments: text the authentication text: at most 50
   characters, longer cut; null refused (0102); on a printer whose model is not a QX-R5000 the
   call returns 1 (0307 in TAVRO_Obter_Estado_ImpressoraEX) and sends nothing; the second command
   set has no such command (result 1, nothing sent). Also exported as TAVRO_Autenticar,
   TAVRO_Authenticate. */
TAVRO_API int TAVRO_CALL TAVRO_Autenticar_Imprimir(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Autenticar(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Authenticate(const char* text);

/* Prints an authentication on a slip and waits for it to be taken out. Arguments: text the
   authentication text: at most 50 characters, longer cut; null refused (0102); on a printer
   whose model is not a QX-R5000 the call returns 1 (0307 in TAVRO_Obter_Estado_ImpressoraEX) and
   sends nothing; the second command set has no such command (result 1, nothing sent). Also
   exported as TAVRO_AutenticarEX, TAVRO_AuthenticateEX. */
TAVRO_API int TAVRO_CALL TAVRO_Autenticar_ImprimirEX(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_AutenticarEX(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_AuthenticateEX(const char* text);

/* Authenticates an installment slip with the value of the configured installment table.
   Arguments: firstText the first line printed: at most 40 characters, longer cut; empty or null
   refused; secondText the second line: the same (an empty one fails after the first line
   printed, the slip left in the station); installment 1 to 24, the entry of the PARCELA table of
   InterfaceTavro.xml whose value is printed and whose EXPULSAR setting ejects; any other number
   prints 0 and ejects; kind 0 the installment's payment, 1 (or more) its late amount; the second
   command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_Authenticate_Print_Parcel. */
TAVRO_API int TAVRO_CALL TAVRO_Autenticar_Imprimir_Parcela(const char* firstText, const char* secondText, int installment, int kind);
TAVRO_API int TAVRO_CALL TAVRO_Authenticate_Print_Parcel(const char* firstText, const char* secondText, int installment, int kind);

/* Prints the last authentication again. Also exported as TAVRO_ReAuthenticate,
   TAVRO_Reimprimir_Autenticacao. */
TAVRO_API int TAVRO_CALL TAVRO_Autenticar_Reimprimir(void);
TAVRO_API int TAVRO_CALL TAVRO_ReAuthenticate(void);
TAVRO_API int TAVRO_CALL TAVRO_Reimprimir_Autenticacao(void);

/* Prints the last authentication again and waits for the slip to be taken out. Also exported as
   TAVRO_ReAuthenticateEX, TAVRO_Reimprimir_AutenticacaoEX. */
TAVRO_API int TAVRO_CALL TAVRO_Autenticar_ReimprimirEX(void);
TAVRO_API int TAVRO_CALL TAVRO_ReAuthenticateEX(void);
TAVRO_API int TAVRO_CALL TAVRO_Reimprimir_AutenticacaoEX(void);

/* Checks the EAD signature line at the end of a file with the configured public key (mode 1);
   returns 0 when it matches, 1 when it does not or the file cannot be read. Arguments: mode 1,
   the only mode (any other returns 1 without reading the file); path the file's path (null
   returns 1). Also exported as TAVRO_VerificarAssinaturaDigital, TAVRO_Verify_Digital_Signature. */
TAVRO_API int TAVRO_CALL TAVRO_Verificar_Assinatura_Digital(int mode, const char* path);
TAVRO_API int TAVRO_CALL TAVRO_VerificarAssinaturaDigital(int mode, const char* path);
TAVRO_API int TAVRO_CALL TAVRO_Verify_Digital_Signature(int mode, const char* path);

/* Sends a raw printer command written as text. Arguments: commandLine "0A0C|0000": the command
   as text, its command word and extension as two four-digit hexadecimal words, then its fields,
   each after a '|'; tabs and line feeds are removed; a line beginning with '/' or ';' is a
   comment (nothing sent, 0 returned); more than 4,096 characters, or words that are not
   hexadecimal, return 1 with nothing sent; null is refused (parameter error 0101, library result
   14); the fields go as given; the second command set has no such command (result 1, nothing
   sent). */
TAVRO_API int TAVRO_CALL TAVRO_Send_From_File(const char* commandLine);

/* Sends a raw printer command written as text and returns the reply (the buffer needs up to
   36,863 bytes); without a reply buffer the call is refused with nothing sent (parameter error
   0102). Arguments: commandLine the command as text, as TAVRO_Send_From_File takes it,
   translated for the printer as a whole; null is refused with nothing sent (parameter error
   0101, library result 14); replyOut the reply text out (up to 36,863 bytes with its
   terminator). */
TAVRO_API int TAVRO_CALL TAVRO_Send_From_FileEX(const char* commandLine, char* replyOut);

/* Sends a raw printer command with binary parameters written as text. Arguments: commandLine the
   command as text, as TAVRO_Send_From_File takes it, each field written as hexadecimal digits of
   its bytes; null is refused (parameter error 0101, library result 14); the second command set
   has no such command (result 1, nothing sent). */
TAVRO_API int TAVRO_CALL TAVRO_Send_From_File_Bin(const char* commandLine);

/* Sends a raw printer command written as text and returns its status words (21 bytes) and the
   reply (up to 36,863 bytes); without a reply buffer the call is refused with nothing sent
   (parameter error 0103), the status words still written ("0103000e..."). Arguments: commandLine
   the command as text, as TAVRO_Send_From_File takes it, sent untranslated; null is refused with
   nothing sent (parameter error 0101, library result 14); statusOut the status text out ("%04x"
   five times, 21 bytes); replyOut the reply text out (up to 36,863 bytes with its terminator).
   Also exported as CTAVRO_Send_From_FileEXX. */
TAVRO_API int TAVRO_CALL TAVRO_Send_From_FileEXX(const char* commandLine, char* statusOut, char* replyOut);
TAVRO_API int TAVRO_CALL CTAVRO_Send_From_FileEXX(const char* commandLine, char* statusOut, char* replyOut);

/* Shows a text on the customer display. Arguments: text the text shown, sent as given; null
   refused; the second command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_Display_Send_Text. */
TAVRO_API int TAVRO_CALL TAVRO_Display_Enviar_Texto(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_Display_Send_Text(const char* text);

/* Moves the customer display's cursor. Arguments: mode 0 to 10, the display command's variant
   (extension "0000" to "000A"); 11 and above, and negative values, go as variant 0 ("0000");
   column the column, sent as decimal text, 0 as an empty field; row the row, the same. Also
   exported as TAVRO_Display_Set_Cursor. */
TAVRO_API int TAVRO_CALL TAVRO_Display_Cursor(int mode, int column, int row);
TAVRO_API int TAVRO_CALL TAVRO_Display_Set_Cursor(int mode, int column, int row);

/* Clears the customer display. Arguments: mode 1 sends the command's form 0001, any other value
   0000; the second command set has no such command (result 1, nothing sent). Also exported as
   TAVRO_Display_Clear. */
TAVRO_API int TAVRO_CALL TAVRO_Display_Apagar_Texto(int mode);
TAVRO_API int TAVRO_CALL TAVRO_Display_Clear(int mode);

/* Sets up to three customer display settings (values above 16 and negative ones are skipped; 0
   when nothing failed, also when nothing was sent). Arguments: setting1 0 to 16, the first of
   the display's three settings, sent as decimal text; a value above 16, or negative, is skipped:
   no command goes for it; setting2 0 to 16, the second setting, the same; setting3 0 to 16, the
   third setting, the same. Also exported as TAVRO_Display_Config. */
TAVRO_API int TAVRO_CALL TAVRO_Display_Configurar(int setting1, int setting2, int setting3);
TAVRO_API int TAVRO_CALL TAVRO_Display_Config(int setting1, int setting2, int setting3);

/* Initialises the customer display. Arguments: mode 0 to 3, the display command's form (0000 to
   0003); any other value sends 0000; the second command set has no such command (result 1,
   nothing sent). Also exported as TAVRO_Display_Start. */
TAVRO_API int TAVRO_CALL TAVRO_Display_Inicializar(int mode);
TAVRO_API int TAVRO_CALL TAVRO_Display_Start(int mode);

/* Appends a signature line to a file with the caller's RSA key. Arguments: filePath the path of
   the file that gets the signature line (null returns 1); reserved1 not used; reserved2 not
   used; rsaModulus the RSA modulus and rsaExponent the private exponent, 256 hexadecimal digits
   each (another length, a non-hexadecimal digit or null returns 1 and signs nothing); reserved3
   not used, so any pointer or null is accepted. Also exported as TAVRO_Display_OLD. */
TAVRO_API int TAVRO_CALL TAVRO_Display_Antiga(const char* filePath, const void* reserved1, const void* reserved2, const char* rsaModulus, const char* rsaExponent, const void* reserved3);
TAVRO_API int TAVRO_CALL TAVRO_Display_OLD(const char* filePath, const void* reserved1, const void* reserved2, const char* rsaModulus, const char* rsaExponent, const void* reserved3);

/* Saves a fiscal-memory reading as a text file for the reading mirror. Arguments: rangeStart
   range: DDMMYY with mode bit 0x01 (DD/MM/YY and DD/MM/YYYY are taken too), else a CRZ; digits
   only, at most 8 after leading zeros; rangeEnd range: DDMMYY or CRZ, as rangeStart; mode 4 to
   7: 4 plus bit 0x01 (the range is of dates, else CRZ) and bit 0x02 (the simplified reading);
   any other value refused (0A03); the reading is saved as LMF/<COO>.txt in the printer's folder.
   Also exported as TAVRO_Display_OLD2. */
TAVRO_API int TAVRO_CALL TAVRO_Display_Antiga2(const char* rangeStart, const char* rangeEnd, int mode);
TAVRO_API int TAVRO_CALL TAVRO_Display_OLD2(const char* rangeStart, const char* rangeEnd, int mode);

/* Merges the saved fiscal-memory reading into a mirror file. Arguments: mirrorFile the mirror
   file path: read, each saved reading merged in, and replaced whole; empty or null refused. Also
   exported as TAVRO_Display_OLD3. */
TAVRO_API int TAVRO_CALL TAVRO_Display_Antiga3(const char* mirrorFile);
TAVRO_API int TAVRO_CALL TAVRO_Display_OLD3(const char* mirrorFile);

/* Starts an image scan and returns the eleven fields of the scanner's answer (eleven buffers of
   4 bytes). Arguments: mode 0 to 255, the scan mode, sent as one byte: a value past 0 to 255 is
   refused with nothing sent (parameter error 0A00 plus the argument's place; the scanner writes
   no day-log lines); slot1Out the answer's field 1 out: its 1 byte, then zeros to 4 bytes;
   slot2Out the answer's field 2 out: its 1 byte, then zeros to 4 bytes; slot3Out the answer's
   field 3 out: its 2 bytes, then zeros to 4 bytes; slot4Out the answer's field 4 out: its 2
   bytes, then zeros to 4 bytes; slot5Out the answer's field 5 out: its 3 bytes, then zeros to 4
   bytes; slot6Out the answer's field 6 out: its 3 bytes, then zeros to 4 bytes; slot7Out the
   answer's field 7 out: its 3 bytes, then zeros to 4 bytes; slot8Out the answer's field 8 out:
   its 3 bytes, then zeros to 4 bytes; slot9Out the answer's field 9 out: its 4 bytes, then zeros
   to 4 bytes; slot10Out the answer's field 10 out: its 4 bytes, then zeros to 4 bytes; slot11Out
   the answer's field 11 out: its 4 bytes, then zeros to 4 bytes. Also exported as
   TAVRO_Scanner_Start. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Iniciar(int mode, unsigned char* slot1Out, unsigned char* slot2Out, unsigned char* slot3Out, unsigned char* slot4Out, unsigned char* slot5Out, unsigned char* slot6Out, unsigned char* slot7Out, unsigned char* slot8Out, unsigned char* slot9Out, unsigned char* slot10Out, unsigned char* slot11Out);
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Start(int mode, unsigned char* slot1Out, unsigned char* slot2Out, unsigned char* slot3Out, unsigned char* slot4Out, unsigned char* slot5Out, unsigned char* slot6Out, unsigned char* slot7Out, unsigned char* slot8Out, unsigned char* slot9Out, unsigned char* slot10Out, unsigned char* slot11Out);

/* Reads the next part of the scanned image: dataOut receives up to 2,047 bytes of it (the call
   does not say how many; the bytes after them are left as they were), itemOut 4 bytes, the
   printer's one-byte item field followed by three zero bytes. Arguments: dataOut the image data
   buffer (2,048 bytes); null refused; itemOut the 4-byte item buffer; null refused. Also
   exported as TAVRO_Scanner_Continue. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Continuar(unsigned char* dataOut, unsigned char* itemOut);
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Continue(unsigned char* dataOut, unsigned char* itemOut);

/* Ends the image scan. Also exported as TAVRO_Scanner_End. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Finalizar(void);
TAVRO_API int TAVRO_CALL TAVRO_Scanner_End(void);

/* Cancels the image scan. Also exported as TAVRO_Scanner_Void. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Cancelar(void);
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Void(void);

/* Runs a pre-scan and returns its two values. Arguments: firstValueOut the first value out (the
   answer's first byte, signed); secondValueOut the second value out (its second byte, signed,
   repeated in three bytes); null refused. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Pre_Scan(int* firstValueOut, int* secondValueOut);

/* Sets the scanning area. Arguments: left 0 to 255, the area's left edge, sent as one byte: a
   value past 0 to 255 is refused with nothing sent (parameter error 0A00 plus the argument's
   place; the scanner writes no day-log lines); top 0 to 255, the area's top, sent as one byte: a
   value past 0 to 255 is refused with nothing sent (parameter error 0A00 plus the argument's
   place; the scanner writes no day-log lines); right 0 to 255, the area's right edge, sent as
   one byte: a value past 0 to 255 is refused with nothing sent (parameter error 0A00 plus the
   argument's place; the scanner writes no day-log lines); bottom 0 to 255, the area's bottom,
   sent as one byte: a value past 0 to 255 is refused with nothing sent (parameter error 0A00
   plus the argument's place; the scanner writes no day-log lines). Also exported as
   TAVRO_Scanner_Config_Area. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Configurar_Area(int left, int top, int right, int bottom);
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Config_Area(int left, int top, int right, int bottom);

/* Returns the scanning area. Arguments: leftOut the area's left value out; topOut its top;
   rightOut its right; bottomOut its bottom (each the answer's byte, signed); null refused. Also
   exported as TAVRO_Scanner_Get_Area. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Obter_Area(int* leftOut, int* topOut, int* rightOut, int* bottomOut);
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Get_Area(int* leftOut, int* topOut, int* rightOut, int* bottomOut);

/* Sets the crop of the given area. Arguments: area 0 to 255, the area number, sent as one byte:
   a value past 0 to 255 is refused with nothing sent (parameter error 0A00 plus the argument's
   place; the scanner writes no day-log lines); left 0 to 255, the crop's left edge, sent as one
   byte: a value past 0 to 255 is refused with nothing sent (parameter error 0A00 plus the
   argument's place; the scanner writes no day-log lines); top 0 to 255, the crop's top, sent as
   one byte: a value past 0 to 255 is refused with nothing sent (parameter error 0A00 plus the
   argument's place; the scanner writes no day-log lines); right 0 to 255, the crop's right edge,
   sent as one byte: a value past 0 to 255 is refused with nothing sent (parameter error 0A00
   plus the argument's place; the scanner writes no day-log lines); bottom 0 to 255, the crop's
   bottom, sent as one byte: a value past 0 to 255 is refused with nothing sent (parameter error
   0A00 plus the argument's place; the scanner writes no day-log lines). Also exported as
   TAVRO_ScannerConfigRecorte, TAVRO_Scanner_Config_Crop. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Configurar_Recorte(int area, int left, int top, int right, int bottom);
TAVRO_API int TAVRO_CALL TAVRO_ScannerConfigRecorte(int area, int left, int top, int right, int bottom);
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Config_Crop(int area, int left, int top, int right, int bottom);

/* Returns the crop of the given area. Arguments: area 0 to 255, the area number, sent as one
   byte: a value past 0 to 255 is refused with nothing sent (parameter error 0A00 plus the
   argument's place; the scanner writes no day-log lines); leftOut the crop's left edge out, a
   signed byte (-128 to 127); topOut the crop's top out, a signed byte (-128 to 127); rightOut
   the crop's right edge out, a signed byte (-128 to 127); bottomOut the crop's bottom out, a
   signed byte (-128 to 127). Also exported as TAVRO_Scanner_Get_Crop. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Obter_Recorte(int area, int* leftOut, int* topOut, int* rightOut, int* bottomOut);
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Get_Crop(int area, int* leftOut, int* topOut, int* rightOut, int* bottomOut);

/* Clears the crop of the given area. Arguments: area 0 to 255, the area number, sent as one
   byte: a value past 0 to 255 is refused with nothing sent (parameter error 0A00 plus the
   argument's place; the scanner writes no day-log lines). Also exported as
   TAVRO_Scanner_Void_Crop. */
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Apagar_Recorte(int area);
TAVRO_API int TAVRO_CALL TAVRO_Scanner_Void_Crop(int area);

/* Opens the serial port of the symbol reader. The parity is a letter code: 'n' none, 'e' or 'p'
   even, 'o' or 'i' odd (either case); any other value, 0 included, fails. Arguments: speed 1200,
   2400, 4800, 9600, 19200, 38400, 57600 or 115200, the reader's speed in bit/s (any other fails
   to open); port 1 or more, the serial port COMn (the entry COMn of TAVRO_DEVICE_DIR, else
   /dev/ttyS(n-1)); dataBits 7 or 8; parity 'n' none, 'e' or 'p' even, 'o' or 'i' odd (either
   case); stopBits 1 or 2. */
TAVRO_API int TAVRO_CALL TAVRO_Open_Scanner_Port(int speed, int port, int dataBits, int parity, int stopBits);

/* Closes the serial port of the symbol reader; always returns 0. */
TAVRO_API int TAVRO_CALL TAVRO_Close_Scanner_Port(void);

/* Initialises the symbol reader; always returns 0. */
TAVRO_API int TAVRO_CALL TAVRO_Initialize_Aztec_Interface(void);

/* Reads one frame from the symbol reader; returns 0 whether or not a whole frame came in
   (TAVRO_Decode_Symbol tells). */
TAVRO_API int TAVRO_CALL TAVRO_Read_Aztec_Symbol(void);

/* Decodes the header of the frame read and returns its part number; returns 0 when the part is
   the next one expected, 1 for a short frame or a part out of order. Arguments: partIndexOut the
   part index out (written for any frame read whole). */
TAVRO_API int TAVRO_CALL TAVRO_Decode_Symbol(int* partIndexOut);

/* Forgets the symbol parts read so far; always returns 0. */
TAVRO_API int TAVRO_CALL TAVRO_Reset_Symbols_Read(void);

/* Stores the part of the symbol held in the frame read; always returns 0. */
TAVRO_API int TAVRO_CALL TAVRO_Update_Output_Buffer(void);

/* Returns the assembled symbol data and its length (the data buffer needs up to 309,136 bytes);
   always returns 0. Arguments: dataOut the assembled symbol data out (up to 309,136 bytes; null
   writes nothing); lengthOut its length out (null writes nothing). */
TAVRO_API int TAVRO_CALL TAVRO_Get_Output_Buffer(unsigned char* dataOut, int* lengthOut);

/* Returns 1 when every part of the symbol the reader announced has been read (also before any
   was announced), else 0. */
TAVRO_API int TAVRO_CALL TAVRO_Is_Read_Completed(void);

/* Clears the frame read from the symbol reader; always returns 0. */
TAVRO_API int TAVRO_CALL TAVRO_Empty_Symbol_Read_Buffer(void);

/* Returns 1 when the symbol reader's port holds data waiting, else 0. */
TAVRO_API int TAVRO_CALL TAVRO_Is_Scanner_Data_Available(void);

/* Sets the symbol reader's frame length (1: 512 bytes, 2: 363 bytes); always returns 0.
   Arguments: frameType 1 512-byte frames, 2 363-byte frames; any other value changes nothing. */
TAVRO_API int TAVRO_CALL TAVRO_Set_Printer_Type(int frameType);

/* Reads one block of the printer's firmware (the buffer needs 2,048 bytes). Arguments:
   blockNumber number: the block number, sent as its leading digits; null or a text that is no
   number refused; blockOut the block data out (2,048 bytes); null refused. Also exported as
   TAVRO_Download_Firmware. */
TAVRO_API int TAVRO_CALL TAVRO_Get_Firmware(const char* blockNumber, unsigned char* blockOut);
TAVRO_API int TAVRO_CALL TAVRO_Download_Firmware(const char* blockNumber, unsigned char* blockOut);

/* Starts reading the printer's firmware. Also exported as TAVRO_IniciaDownloadFirmwareDS,
   TAVRO_Start_Get_Firmware_DS. */
TAVRO_API int TAVRO_CALL TAVRO_Inicia_Download_Firmware_DS(void);
TAVRO_API int TAVRO_CALL TAVRO_IniciaDownloadFirmwareDS(void);
TAVRO_API int TAVRO_CALL TAVRO_Start_Get_Firmware_DS(void);

/* Finishes reading the printer's firmware and returns the closing data (the buffer needs 2,048
   bytes). Arguments: dataOut the closing data out (2,048 bytes); null refused. Also exported as
   TAVRO_Download_Firmware_DS. */
TAVRO_API int TAVRO_CALL TAVRO_Get_Firmware_DS(unsigned char* dataOut);
TAVRO_API int TAVRO_CALL TAVRO_Download_Firmware_DS(unsigned char* dataOut);

/* Opens a fiscal coupon on a printer of the second command set; the outputs receive the fields
   of its answer. Each output buffer needs up to 36,863 bytes (a field of the printer's answer
   and its terminator). Arguments: customerId the consumer's CPF or CNPJ: '.', '-' and '/'
   removed, at most 20 characters kept, longer cut; sent as given; a '|' refuses the call
   (parameter error 0901); customerName the consumer's name, sent as given (untranslated), a '|'
   printed as a blank; customerAddress the consumer's address, sent as given (untranslated), a
   '|' printed as a blank; null refused for each (0101 to 0103). Also exported as
   TAVRODKRECFFiscalAbrirCupom, TAVRO_ZRP_Fiscal_Abrir_Cupom, _TAVRO_ZRP_Fiscal_Abrir_Cupom. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Abrir_Cupom(const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalAbrirCupom(const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Abrir_Cupom(const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Abrir_Cupom(const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4);

/* Opens a fiscal coupon on a printer of the second command set. Arguments: customerId the
   consumer's CPF or CNPJ: '.', '-' and '/' removed, at most 20 characters kept, longer cut; sent
   as given; a '|' refuses the call (parameter error 0901); customerName the consumer's name,
   sent as given (untranslated), a '|' printed as a blank; customerAddress the consumer's
   address, sent as given (untranslated), a '|' printed as a blank; null refused for each (0101
   to 0103). Also exported as TAVRODKRECFFiscalAbrirCupomEX, TAVRO_ZRP_Fiscal_Abrir_CupomEX,
   _TAVRO_ZRP_Fiscal_Abrir_CupomEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX(const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalAbrirCupomEX(const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Abrir_CupomEX(const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Abrir_CupomEX(const char* customerId, const char* customerName, const char* customerAddress);

/* Sells one item on the open coupon of the second command set; the outputs receive the fields of
   its answer. Each output buffer needs up to 36,863 bytes (a field of the printer's answer and
   its terminator). Arguments: code the item's identification: one or two characters are sent
   zero-filled to three ("7" as "007"), a longer one as given; a '|' refuses the call (parameter
   error 0901); description the description, sent as given (untranslated), a '|' printed as a
   blank; taxCode "T1" to "T30" or "Ta" (the printer's rate at that position), "S1"... for ISSQN,
   "F1", "I1", "N1", "FS1"...; sent as given; a '|' refuses the call (0903), so a rate such as
   "1800" is refused by the printer; unit the unit, sent as given (untranslated), a '|' printed
   as a blank; quantity number: the quantity in units of its decimals ("1500" with 3 decimals is
   1.5), below 10,000,000; more refused (0A05); quantityDecimals count: the decimals of the
   quantity, 0 to 7 (more refused, 0A06), sent with it for the printer to scale; unitPrice
   number: the unit price in units of its decimals, below 100,000,000; more refused (0A07);
   priceDecimals count: the decimals of the price, 0 to 8 (more refused, 0A08), sent with it;
   kind "T" truncates the item total, "A" rounds it (sent as given; a '|' refuses the call,
   0909); null refused for each text (0100 plus the argument's place). Also exported as
   TAVRODKRECFFiscalVenderItem, TAVRO_ZRP_Fiscal_Vender_Item, _TAVRO_ZRP_Fiscal_Vender_Item. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Vender_Item(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* kind, char* replyData1, char* replyData2, char* replyData3);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalVenderItem(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* kind, char* replyData1, char* replyData2, char* replyData3);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Vender_Item(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* kind, char* replyData1, char* replyData2, char* replyData3);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Vender_Item(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* kind, char* replyData1, char* replyData2, char* replyData3);

/* Sells one item on the open coupon of the second command set. Arguments: code the item's
   identification: one or two characters are sent zero-filled to three ("7" as "007"), a longer
   one as given; a '|' refuses the call (parameter error 0901); description the description, sent
   as given (untranslated), a '|' printed as a blank; taxCode "T1" to "T30" or "Ta" (the
   printer's rate at that position), "S1"... for ISSQN, "F1", "I1", "N1", "FS1"...; sent as
   given; a '|' refuses the call (0903), so a rate such as "1800" is refused by the printer; unit
   the unit, sent as given (untranslated), a '|' printed as a blank; quantity number: the
   quantity in units of its decimals ("1500" with 3 decimals is 1.5), below 10,000,000; more
   refused (0A05); quantityDecimals count: the decimals of the quantity, 0 to 7 (more refused,
   0A06), sent with it for the printer to scale; unitPrice number: the unit price in units of its
   decimals, below 100,000,000; more refused (0A07); priceDecimals count: the decimals of the
   price, 0 to 8 (more refused, 0A08), sent with it; kind "T" truncates the item total, "A"
   rounds it (sent as given; a '|' refuses the call, 0909); null refused for each text (0100 plus
   the argument's place). Also exported as TAVRODKRECFFiscalVenderItemEX,
   TAVRO_ZRP_Fiscal_Vender_ItemEX, _TAVRO_ZRP_Fiscal_Vender_ItemEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Vender_ItemEX(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* kind);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalVenderItemEX(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* kind);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Vender_ItemEX(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* kind);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Vender_ItemEX(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* kind);

/* Cancels an item of the open coupon of the second command set; the output receives its answer.
   Each output buffer needs up to 36,863 bytes (a field of the printer's answer and its
   terminator). Arguments: itemNumber number: the item's number in the coupon, 0 to 999 (more
   refused, parameter error 0A01). Also exported as TAVRODKRECFFiscalCancelarItem,
   TAVRO_ZRP_Fiscal_Cancelar_Item, _TAVRO_ZRP_Fiscal_Cancelar_Item. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Cancelar_Item(const char* itemNumber, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalCancelarItem(const char* itemNumber, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Cancelar_Item(const char* itemNumber, char* replyData1);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Cancelar_Item(const char* itemNumber, char* replyData1);

/* Cancels an item of the open coupon of the second command set. Arguments: itemNumber number:
   the item's number in the coupon, 0 to 999 (more refused, parameter error 0A01). Also exported
   as TAVRODKRECFFiscalCancelarItemEX, TAVRO_ZRP_Fiscal_Cancelar_ItemEX,
   _TAVRO_ZRP_Fiscal_Cancelar_ItemEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Cancelar_ItemEX(const char* itemNumber);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalCancelarItemEX(const char* itemNumber);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Cancelar_ItemEX(const char* itemNumber);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Cancelar_ItemEX(const char* itemNumber);

/* Registers a payment on the coupon of the second command set; the output receives its answer.
   Each output buffer needs up to 36,863 bytes (a field of the printer's answer and its
   terminator). Arguments: paymentMethod "1" to "20" (the number of a payment method on the
   printer; above 99 refused, parameter error 0A01); amount number: the amount in cents (the
   printer's two decimals: "1234" is 12.34); "-1" sends the field empty; thirdNumber number: the
   command's third field, 0 to 99 (more refused, 0A03); text the text printed with the payment,
   sent as given (untranslated), a '|' printed as a blank; null refused (0104); fifthNumber
   number: the command's fifth field, below 100 (more refused, 0A05); "-1" sends it empty. Also
   exported as TAVRODKRECFFiscalPagamento, TAVRO_ZRP_Fiscal_Pagamento,
   _TAVRO_ZRP_Fiscal_Pagamento. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Pagamento(const char* paymentMethod, const char* amount, const char* thirdNumber, const char* text, const char* fifthNumber, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalPagamento(const char* paymentMethod, const char* amount, const char* thirdNumber, const char* text, const char* fifthNumber, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Pagamento(const char* paymentMethod, const char* amount, const char* thirdNumber, const char* text, const char* fifthNumber, char* replyData1);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Pagamento(const char* paymentMethod, const char* amount, const char* thirdNumber, const char* text, const char* fifthNumber, char* replyData1);

/* Registers a payment on the coupon of the second command set. Arguments: paymentMethod "1" to
   "20" (the number of a payment method on the printer; past 99, or negative, refused with
   nothing sent, parameter error 0A01); amount number: the amount in cents ("1000" is 10.00), up
   to 2,147,483,647; thirdNumber number: the command's third field, 0 to 99 (usually "1"; any
   other refused, 0A03); text the text printed with the payment, sent as given (a '|' printed as
   a blank; must be given); fifthNumber number: the command's fifth field, below 100 (usually
   "1"; "-1" sends it empty, 100 and up refused, 0A05). Also exported as
   TAVRODKRECFFiscalPagamentoEX, TAVRO_ZRP_Fiscal_PagamentoEX, _TAVRO_ZRP_Fiscal_PagamentoEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_PagamentoEX(const char* paymentMethod, const char* amount, const char* thirdNumber, const char* text, const char* fifthNumber);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalPagamentoEX(const char* paymentMethod, const char* amount, const char* thirdNumber, const char* text, const char* fifthNumber);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_PagamentoEX(const char* paymentMethod, const char* amount, const char* thirdNumber, const char* text, const char* fifthNumber);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_PagamentoEX(const char* paymentMethod, const char* amount, const char* thirdNumber, const char* text, const char* fifthNumber);

/* Closes the coupon of the second command set with a message; the outputs receive the fields of
   its answer. Each output buffer needs up to 36,863 bytes (a field of the printer's answer and
   its terminator). Arguments: firstOption "0" to "2", the closing's first number as the printer
   takes it (any other refused, parameter error 0A01); secondOption "0" to "2", the closing's
   second number (any other refused, 0A02); message the closing message, sent as given
   (untranslated), a '|' printed as a blank; null refused (0103). Also exported as
   TAVRODKRECFFiscalFecharCupom, TAVRO_ZRP_Fiscal_Fechar_Cupom, _TAVRO_ZRP_Fiscal_Fechar_Cupom. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Fechar_Cupom(const char* firstOption, const char* secondOption, const char* message, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalFecharCupom(const char* firstOption, const char* secondOption, const char* message, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Fechar_Cupom(const char* firstOption, const char* secondOption, const char* message, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Fechar_Cupom(const char* firstOption, const char* secondOption, const char* message, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);

/* Closes the coupon of the second command set with a message. Arguments: firstOption "0" to "2",
   the closing's first number as the printer takes it; secondOption "0" to "2", the closing's
   second number; each read as a number whole, any other value ("3", "-1") refused with nothing
   sent (parameter error 0A01 or 0A02); message the message printed at the coupon's end, sent as
   given (a '|' printed as a blank; must be given, not null). Also exported as
   TAVRODKRECFFiscalFecharCupomEX, TAVRO_ZRP_Fiscal_Fechar_CupomEX,
   _TAVRO_ZRP_Fiscal_Fechar_CupomEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX(const char* firstOption, const char* secondOption, const char* message);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalFecharCupomEX(const char* firstOption, const char* secondOption, const char* message);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Fechar_CupomEX(const char* firstOption, const char* secondOption, const char* message);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Fechar_CupomEX(const char* firstOption, const char* secondOption, const char* message);

/* Cancels the coupon with the given COO on a printer of the second command set. Arguments: coo
   number: the coupon's COO, below 1,000,000,000 (more refused, parameter error 0A01). Also
   exported as TAVRODKRECFFiscalCancelarCupom, TAVRO_ZRP_Fiscal_Cancelar_Cupom,
   _TAVRO_ZRP_Fiscal_Cancelar_Cupom. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Cancelar_Cupom(const char* coo);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalCancelarCupom(const char* coo);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Cancelar_Cupom(const char* coo);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Cancelar_Cupom(const char* coo);

/* Opens a fiscal coupon for a CF-e on a printer of the second command set. Arguments: cfeField1
   the command's field 1, sent as given; a '|' refuses the call; cfeField2 the command's field 2,
   sent as given; a '|' refuses the call; cfeField3 the command's field 3, sent as given; a '|'
   refuses the call; cfeField4 the command's field 4, sent as given; a '|' refuses the call;
   cfeField5 the command's field 5, sent as given; a '|' refuses the call; cfeField6 the
   command's field 6, sent as given; a '|' refuses the call; cfeField7 the command's field 7,
   sent as given; a '|' refuses the call; cfeField8 the command's field 8, sent as given; a '|'
   refuses the call; cfeField9 the command's field 9, sent as given; a '|' refuses the call;
   cfeField10 the command's field 10, sent as given; a '|' refuses the call; null refused for
   each; a '|' is refused as parameter error 0900 plus the argument's place, null as 0100 plus
   it. Also exported as TAVRODKRECFFiscalAbrirCupomCFE, TAVRO_ZRP_Fiscal_Abrir_Cupom_CFE,
   _TAVRO_ZRP_Fiscal_Abrir_Cupom_CFE. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Abrir_Cupom_CFE(const char* cfeField1, const char* cfeField2, const char* cfeField3, const char* cfeField4, const char* cfeField5, const char* cfeField6, const char* cfeField7, const char* cfeField8, const char* cfeField9, const char* cfeField10);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalAbrirCupomCFE(const char* cfeField1, const char* cfeField2, const char* cfeField3, const char* cfeField4, const char* cfeField5, const char* cfeField6, const char* cfeField7, const char* cfeField8, const char* cfeField9, const char* cfeField10);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Abrir_Cupom_CFE(const char* cfeField1, const char* cfeField2, const char* cfeField3, const char* cfeField4, const char* cfeField5, const char* cfeField6, const char* cfeField7, const char* cfeField8, const char* cfeField9, const char* cfeField10);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Abrir_Cupom_CFE(const char* cfeField1, const char* cfeField2, const char* cfeField3, const char* cfeField4, const char* cfeField5, const char* cfeField6, const char* cfeField7, const char* cfeField8, const char* cfeField9, const char* cfeField10);

/* Sells one item with its detailed fields on a printer of the second command set; the outputs
   receive the fields of its answer. Each output buffer needs up to 36,863 bytes (a field of the
   printer's answer and its terminator). Arguments: code the item's identification: one or two
   characters are sent zero-filled to three ("7" as "007"), a longer one as given; a '|' refuses
   the call (parameter error 0901); description the description, sent as given (untranslated), a
   '|' printed as a blank; taxCode "T1" to "T30" or "Ta" (the printer's rate at that position),
   "S1"... for ISSQN, "F1", "I1", "N1", "FS1"...; sent as given; a '|' refuses the call (0903),
   so a rate such as "1800" is refused by the printer; unit the unit, sent as given
   (untranslated), a '|' printed as a blank; quantity number: the quantity in units of its
   decimals ("1500" with 3 decimals is 1.5), below 10,000,000; more refused (0A05);
   quantityDecimals count: the decimals of the quantity, 0 to 7 (more refused, 0A06), sent with
   it for the printer to scale; unitPrice number: the unit price in units of its decimals, below
   100,000,000; more refused (0A07); priceDecimals count: the decimals of the price, 0 to 8 (more
   refused, 0A08), sent with it; detail9 the command's field 9, sent as given; a '|' refuses the
   call; detail10 the command's field 10, sent as given; a '|' refuses the call; detail11 the
   command's field 11, sent as given; a '|' refuses the call; detail12 the command's field 12,
   sent as given; a '|' refuses the call; detail13 the command's field 13, sent as given; a '|'
   refuses the call; detail14 the command's field 14, sent as given; a '|' refuses the call;
   detail15 the command's field 15, sent as given; a '|' refuses the call; detail16 the command's
   field 16, sent as given; a '|' refuses the call; detail17 the command's field 17, sent as
   given; a '|' refuses the call; detail18 the command's field 18, sent as given; a '|' refuses
   the call; detail19 the command's field 19, sent as given; a '|' refuses the call; detail20 the
   command's field 20, sent as given; a '|' refuses the call; detail21 the command's field 21,
   sent as given; a '|' refuses the call; null refused for each text; a '|' is refused as
   parameter error 0900 plus the argument's place, null as 0100 plus it. Also exported as
   TAVRODKRECFFiscalVenderItemDetal, TAVRO_ZRP_Fiscal_Vender_Item_Detalhado,
   _TAVRO_ZRP_Fiscal_Vender_Item_Detalhado. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Vender_Item_Detalhado(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11, const char* detail12, const char* detail13, const char* detail14, const char* detail15, const char* detail16, const char* detail17, const char* detail18, const char* detail19, const char* detail20, const char* detail21, char* replyData1, char* replyData2, char* replyData3);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalVenderItemDetal(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11, const char* detail12, const char* detail13, const char* detail14, const char* detail15, const char* detail16, const char* detail17, const char* detail18, const char* detail19, const char* detail20, const char* detail21, char* replyData1, char* replyData2, char* replyData3);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Vender_Item_Detalhado(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11, const char* detail12, const char* detail13, const char* detail14, const char* detail15, const char* detail16, const char* detail17, const char* detail18, const char* detail19, const char* detail20, const char* detail21, char* replyData1, char* replyData2, char* replyData3);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Vender_Item_Detalhado(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11, const char* detail12, const char* detail13, const char* detail14, const char* detail15, const char* detail16, const char* detail17, const char* detail18, const char* detail19, const char* detail20, const char* detail21, char* replyData1, char* replyData2, char* replyData3);

/* Sells one item with its detailed fields on a printer of the second command set. Arguments:
   code the item's identification: one or two characters are sent zero-filled to three ("7" as
   "007"), a longer one as given; a '|' refuses the call (parameter error 0901); description the
   description, sent as given (untranslated), a '|' printed as a blank; taxCode "T1" to "T30" or
   "Ta" (the printer's rate at that position), "S1"... for ISSQN, "F1", "I1", "N1", "FS1"...;
   sent as given; a '|' refuses the call (0903), so a rate such as "1800" is refused by the
   printer; unit the unit, sent as given (untranslated), a '|' printed as a blank; quantity
   number: the quantity in units of its decimals ("1500" with 3 decimals is 1.5), below
   10,000,000; more refused (0A05); quantityDecimals count: the decimals of the quantity, 0 to 7
   (more refused, 0A06), sent with it for the printer to scale; unitPrice number: the unit price
   in units of its decimals, below 100,000,000; more refused (0A07); priceDecimals count: the
   decimals of the price, 0 to 8 (more refused, 0A08), sent with it; detail9 the command's field
   9, sent as given; a '|' refuses the call; detail10 the command's field 10, sent as given; a
   '|' refuses the call; detail11 the command's field 11, sent as given; a '|' refuses the call;
   detail12 the command's field 12, sent as given; a '|' refuses the call; detail13 the command's
   field 13, sent as given; a '|' refuses the call; detail14 the command's field 14, sent as
   given; a '|' refuses the call; detail15 the command's field 15, sent as given; a '|' refuses
   the call; detail16 the command's field 16, sent as given; a '|' refuses the call; detail17 the
   command's field 17, sent as given; a '|' refuses the call; detail18 the command's field 18,
   sent as given; a '|' refuses the call; detail19 the command's field 19, sent as given; a '|'
   refuses the call; detail20 the command's field 20, sent as given; a '|' refuses the call;
   detail21 the command's field 21, sent as given; a '|' refuses the call; null refused for each
   text; a '|' is refused as parameter error 0900 plus the argument's place, null as 0100 plus
   it. Also exported as TAVRODKRECFFiscalVenderItemDetEX,
   TAVRO_ZRP_Fiscal_Vender_Item_DetalhadoEX, _TAVRO_ZRP_Fiscal_Vender_Item_DetalhadoEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Fiscal_Vender_Item_DetalhadoEX(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11, const char* detail12, const char* detail13, const char* detail14, const char* detail15, const char* detail16, const char* detail17, const char* detail18, const char* detail19, const char* detail20, const char* detail21);
TAVRO_API int TAVRO_CALL TAVRODKRECFFiscalVenderItemDetEX(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11, const char* detail12, const char* detail13, const char* detail14, const char* detail15, const char* detail16, const char* detail17, const char* detail18, const char* detail19, const char* detail20, const char* detail21);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Fiscal_Vender_Item_DetalhadoEX(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11, const char* detail12, const char* detail13, const char* detail14, const char* detail15, const char* detail16, const char* detail17, const char* detail18, const char* detail19, const char* detail20, const char* detail21);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Fiscal_Vender_Item_DetalhadoEX(const char* code, const char* description, const char* taxCode, const char* unit, const char* quantity, const char* quantityDecimals, const char* unitPrice, const char* priceDecimals, const char* detail9, const char* detail10, const char* detail11, const char* detail12, const char* detail13, const char* detail14, const char* detail15, const char* detail16, const char* detail17, const char* detail18, const char* detail19, const char* detail20, const char* detail21);

/* Opens a card voucher on a printer of the second command set; the outputs receive the fields of
   its answer. Each output buffer needs up to 36,863 bytes (a field of the printer's answer and
   its terminator). Arguments: paymentMethod "1" to "99": with the setting TrocaTabelaPgto on
   (the default), the payment's running number in the last coupon ("1" its first payment), sent
   as its order among the coupon's card payments (0 when it is none); with the setting off, a
   payment method's number, sent as given; above 99 refused (parameter error 0A01); secondNumber
   number: the command's second field, 0 to 99 (more refused, 0A02); thirdNumber number: the
   command's third field, 0 to 99 (more refused, 0A03); installmentNumber count: the instalments,
   0 to 99 (more refused, 0A04); customerId the consumer's CPF or CNPJ, sent as given; a '|'
   refuses the call (0905); customerName the consumer's name, sent as given (untranslated), a '|'
   printed as a blank; customerAddress the consumer's address, sent as given (untranslated), a
   '|' printed as a blank; null refused for each (0105 to 0107). Also exported as
   TAVRODKRECFNaoFiscalAbrirCCD, TAVRO_ZRP_NaoFiscal_Abrir_CCD, _TAVRO_ZRP_NaoFiscal_Abrir_CCD. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD(const char* paymentMethod, const char* secondNumber, const char* thirdNumber, const char* installmentNumber, const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalAbrirCCD(const char* paymentMethod, const char* secondNumber, const char* thirdNumber, const char* installmentNumber, const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Abrir_CCD(const char* paymentMethod, const char* secondNumber, const char* thirdNumber, const char* installmentNumber, const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Abrir_CCD(const char* paymentMethod, const char* secondNumber, const char* thirdNumber, const char* installmentNumber, const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);

/* Opens a card voucher on a printer of the second command set. Arguments: paymentMethod "1" to
   "99": with the setting TrocaTabelaPgto on (the default), the payment's running number in the
   last coupon ("1" its first payment), sent as its order among the coupon's card payments (0
   when it is none); with the setting off, a payment method's number, sent as given; above 99
   refused (parameter error 0A01); secondNumber number: the command's second field, 0 to 99 (more
   refused, 0A02); thirdNumber number: the command's third field, 0 to 99 (more refused, 0A03);
   installmentNumber count: the instalments, 0 to 99 (more refused, 0A04); customerId the
   consumer's CPF or CNPJ, sent as given; a '|' refuses the call (0905); customerName the
   consumer's name, sent as given (untranslated), a '|' printed as a blank; customerAddress the
   consumer's address, sent as given (untranslated), a '|' printed as a blank; null refused for
   each (0105 to 0107). Also exported as TAVRODKRECFNaoFiscalAbrirCCDEX,
   TAVRO_ZRP_NaoFiscal_Abrir_CCDEX, _TAVRO_ZRP_NaoFiscal_Abrir_CCDEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_CCDEX(const char* paymentMethod, const char* secondNumber, const char* thirdNumber, const char* installmentNumber, const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalAbrirCCDEX(const char* paymentMethod, const char* secondNumber, const char* thirdNumber, const char* installmentNumber, const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Abrir_CCDEX(const char* paymentMethod, const char* secondNumber, const char* thirdNumber, const char* installmentNumber, const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Abrir_CCDEX(const char* paymentMethod, const char* secondNumber, const char* thirdNumber, const char* installmentNumber, const char* customerId, const char* customerName, const char* customerAddress);

/* Prints a line in the open non-fiscal document of the second command set. Arguments: text the
   line, sent as given (untranslated), a '|' printed as a blank; null refused (parameter error
   0101). Also exported as TAVRODKRECFNaoFiscalImprimirLinh, TAVRO_ZRP_NaoFiscal_Imprimir_Linha,
   _TAVRO_ZRP_NaoFiscal_Imprimir_Linha. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Imprimir_Linha(const char* text);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalImprimirLinh(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Imprimir_Linha(const char* text);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Imprimir_Linha(const char* text);

/* Closes the card voucher or management report of the second command set; the outputs receive
   the fields of its answer. Each output buffer needs up to 36,863 bytes (a field of the
   printer's answer and its terminator). Arguments: cutPaper "1" cuts the paper, "0" does not
   (any other refused, parameter error 0A01). Also exported as TAVRODKRECFNaoFiscalFecharCCDRG,
   TAVRO_ZRP_NaoFiscal_Fechar_CCD_RG, _TAVRO_ZRP_NaoFiscal_Fechar_CCD_RG. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RG(const char* cutPaper, char* replyData1, char* replyData2, char* replyData3);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalFecharCCDRG(const char* cutPaper, char* replyData1, char* replyData2, char* replyData3);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Fechar_CCD_RG(const char* cutPaper, char* replyData1, char* replyData2, char* replyData3);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Fechar_CCD_RG(const char* cutPaper, char* replyData1, char* replyData2, char* replyData3);

/* Closes the card voucher or management report of the second command set. Arguments: cutPaper
   "1" cuts the paper, "0" does not (any other refused, parameter error 0A01). Also exported as
   TAVRO_ZRP_NaoFiscal_Fechar_CCD_RGEX, _TAVRO_ZRP_NaoFiscal_Fechar_CCD_RGEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX(const char* cutPaper);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Fechar_CCD_RGEX(const char* cutPaper);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Fechar_CCD_RGEX(const char* cutPaper);

/* Opens a management report on a printer of the second command set; the outputs receive the
   fields of its answer. Each output buffer needs up to 36,863 bytes (a field of the printer's
   answer and its terminator). Arguments: reportNumber number: the managerial report's number, 0
   to 30 (more refused, parameter error 0A01). Also exported as TAVRODKRECFNaoFiscalAbrirRG,
   TAVRO_ZRP_NaoFiscal_Abrir_Relatorio_Gerencial, _TAVRO_ZRP_NaoFiscal_Abrir_Relatorio_Gerencial. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial(const char* reportNumber, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalAbrirRG(const char* reportNumber, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Abrir_Relatorio_Gerencial(const char* reportNumber, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Abrir_Relatorio_Gerencial(const char* reportNumber, char* replyData1, char* replyData2, char* replyData3, char* replyData4);

/* Opens a management report on a printer of the second command set. Arguments: reportNumber
   number: the managerial report's number, 0 to 30 (more refused, parameter error 0A01). Also
   exported as TAVRODKRECFNaoFiscalAbrirRGEX, TAVRO_ZRP_NaoFiscal_Abrir_Relatorio_GerencialEX,
   _TAVRO_ZRP_NaoFiscal_Abrir_Relatorio_GerencialEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_GerencialEX(const char* reportNumber);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalAbrirRGEX(const char* reportNumber);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Abrir_Relatorio_GerencialEX(const char* reportNumber);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Abrir_Relatorio_GerencialEX(const char* reportNumber);

/* Cancels a card voucher on a printer of the second command set; the outputs receive the fields
   of its answer. Each output buffer needs up to 36,863 bytes (a field of the printer's answer
   and its terminator). Arguments: coo number: the card voucher's COO, below 1,000,000,000 (more
   refused, parameter error 0A01); customerId the consumer's CPF or CNPJ, sent as given; a '|'
   refuses the call (0902); customerName the consumer's name, sent as given (untranslated), a '|'
   printed as a blank; customerAddress the consumer's address, sent as given (untranslated), a
   '|' printed as a blank; null refused for each, as the command numbers the three texts: 0101
   the id, 0102 the name, 0103 the address. Also exported as TAVRODKRECFNaoFiscalCancelarCCD,
   TAVRO_ZRP_NaoFiscal_Cancelar_CCD, _TAVRO_ZRP_NaoFiscal_Cancelar_CCD. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD(const char* coo, const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalCancelarCCD(const char* coo, const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Cancelar_CCD(const char* coo, const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Cancelar_CCD(const char* coo, const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6);

/* Cancels a card voucher on a printer of the second command set. Arguments: coo number: the card
   voucher's COO, below 1,000,000,000 (more refused, parameter error 0A01); customerId the
   consumer's CPF or CNPJ, sent as given; a '|' refuses the call (0902); customerName the
   consumer's name, sent as given (untranslated), a '|' printed as a blank; customerAddress the
   consumer's address, sent as given (untranslated), a '|' printed as a blank; null refused for
   each, as the command numbers the three texts: 0101 the id, 0102 the name, 0103 the address.
   Also exported as TAVRODKRECFNaoFiscalCancelaCCDEX, TAVRO_ZRP_NaoFiscal_Cancelar_CCDEX,
   _TAVRO_ZRP_NaoFiscal_Cancelar_CCDEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCDEX(const char* coo, const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalCancelaCCDEX(const char* coo, const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Cancelar_CCDEX(const char* coo, const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Cancelar_CCDEX(const char* coo, const char* customerId, const char* customerName, const char* customerAddress);

/* Prints another copy of the card voucher on a printer of the second command set. Also exported
   as TAVRODKRECFNaoFiscalNovaViaCCD, TAVRO_ZRP_NaoFiscal_Nova_Via_CCD,
   _TAVRO_ZRP_NaoFiscal_Nova_Via_CCD. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Nova_Via_CCD(void);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalNovaViaCCD(void);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Nova_Via_CCD(void);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Nova_Via_CCD(void);

/* Reprints the last card voucher on a printer of the second command set. Also exported as
   TAVRODKRECFNaoFiscalReimprimiCCD, TAVRO_ZRP_NaoFiscal_Reimprimir_CCD,
   _TAVRO_ZRP_NaoFiscal_Reimprimir_CCD. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Reimprimir_CCD(void);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalReimprimiCCD(void);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Reimprimir_CCD(void);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Reimprimir_CCD(void);

/* Opens a non-fiscal receipt on a printer of the second command set; the outputs receive the
   fields of its answer. Each output buffer needs up to 36,863 bytes (a field of the printer's
   answer and its terminator). Arguments: customerId the consumer's CPF or CNPJ, sent as given; a
   '|' refuses the call (parameter error 0901); customerName the consumer's name, sent as given
   (untranslated), a '|' printed as a blank; customerAddress the consumer's address, sent as
   given (untranslated), a '|' printed as a blank; null refused for each (0101 to 0103). Also
   exported as TAVRODKRECFNaoFiscalAbrirComprov, TAVRO_ZRP_NaoFiscal_Abrir_Comprovante,
   _TAVRO_ZRP_NaoFiscal_Abrir_Comprovante. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_Comprovante(const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalAbrirComprov(const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Abrir_Comprovante(const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Abrir_Comprovante(const char* customerId, const char* customerName, const char* customerAddress, char* replyData1, char* replyData2, char* replyData3, char* replyData4);

/* Opens a non-fiscal receipt on a printer of the second command set. Arguments: customerId the
   consumer's CPF or CNPJ, sent as given; a '|' refuses the call (parameter error 0901);
   customerName the consumer's name, sent as given (untranslated), a '|' printed as a blank;
   customerAddress the consumer's address, sent as given (untranslated), a '|' printed as a
   blank; null refused for each (0101 to 0103). Also exported as
   TAVRODKRECFNaoFiscalAbrirComprEX, TAVRO_ZRP_NaoFiscal_Abrir_ComprovanteEX,
   _TAVRO_ZRP_NaoFiscal_Abrir_ComprovanteEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Abrir_ComprovanteEX(const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalAbrirComprEX(const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Abrir_ComprovanteEX(const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Abrir_ComprovanteEX(const char* customerId, const char* customerName, const char* customerAddress);

/* Registers an amount on a non-fiscal totaliser of the second command set; the outputs receive
   the fields of its answer. Each output buffer needs up to 36,863 bytes (a field of the
   printer's answer and its terminator). Arguments: totalizer number: the non-fiscal totaliser's
   number, 0 to 99 (more refused, parameter error 0A01); amount number: the amount in cents
   ("1234" is 12.34); "-1" sends the field empty. Also exported as
   TAVRODKRECFNaoFiscalVenderItem, TAVRO_ZRP_NaoFiscal_Vender_Item,
   _TAVRO_ZRP_NaoFiscal_Vender_Item. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Vender_Item(const char* totalizer, const char* amount, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalVenderItem(const char* totalizer, const char* amount, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Vender_Item(const char* totalizer, const char* amount, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Vender_Item(const char* totalizer, const char* amount, char* replyData1, char* replyData2);

/* Registers an amount on a non-fiscal totaliser of the second command set. Arguments: totalizer
   number: the non-fiscal totaliser's number, 0 to 99 (more refused, parameter error 0A01);
   amount number: the amount in cents ("1234" is 12.34); "-1" sends the field empty. Also
   exported as TAVRODKRECFNaoFiscalVenderItemEX, TAVRO_ZRP_NaoFiscal_Vender_ItemEX,
   _TAVRO_ZRP_NaoFiscal_Vender_ItemEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Vender_ItemEX(const char* totalizer, const char* amount);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalVenderItemEX(const char* totalizer, const char* amount);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Vender_ItemEX(const char* totalizer, const char* amount);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Vender_ItemEX(const char* totalizer, const char* amount);

/* Closes the non-fiscal receipt of the second command set; the outputs receive the fields of its
   answer. Each output buffer needs up to 36,863 bytes (a field of the printer's answer and its
   terminator). Arguments: cutPaper "1" cuts the paper, "0" does not (any other refused,
   parameter error 0A01); message the closing message, sent as given (untranslated), a '|'
   printed as a blank; null refused (0102). Also exported as TAVRODKRECFNaoFiscalFecharCompro,
   TAVRO_ZRP_NaoFiscal_Fechar_Comprovante, _TAVRO_ZRP_NaoFiscal_Fechar_Comprovante. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Fechar_Comprovante(const char* cutPaper, const char* message, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalFecharCompro(const char* cutPaper, const char* message, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Fechar_Comprovante(const char* cutPaper, const char* message, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Fechar_Comprovante(const char* cutPaper, const char* message, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7);

/* Closes the non-fiscal receipt of the second command set. Arguments: cutPaper "1" cuts the
   paper, "0" does not (any other refused, parameter error 0A01); message the closing message,
   sent as given (untranslated), a '|' printed as a blank; null refused (0102). Also exported as
   TAVRODKRECFNaoFiscalFecharCompEX, TAVRO_ZRP_NaoFiscal_Fechar_ComprovanteEX,
   _TAVRO_ZRP_NaoFiscal_Fechar_ComprovanteEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Fechar_ComprovanteEX(const char* cutPaper, const char* message);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalFecharCompEX(const char* cutPaper, const char* message);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Fechar_ComprovanteEX(const char* cutPaper, const char* message);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Fechar_ComprovanteEX(const char* cutPaper, const char* message);

/* Moves an amount between payment methods on a printer of the second command set; the outputs
   receive the fields of its answer. Each output buffer needs up to 36,863 bytes (a field of the
   printer's answer and its terminator). Arguments: fromPayment "1" to "20" (the number of a
   payment method on the printer; above 20 refused, parameter error 0A01); toPayment "1" to "20",
   the method the amount goes to (above 20 refused, 0A02); amount number: the amount in units of
   its decimals; "-1" sends the field empty; amountDecimals count: the decimals of the amount, 0
   to 99 (more refused, 0A04), sent as given; text the text printed, sent as given
   (untranslated), a '|' printed as a blank; null refused (0102, as the command numbers it). Also
   exported as TAVRODKRECFNaoFiscalCancelarPag, TAVRO_ZRP_NaoFiscal_Cancelar_Pagamento,
   _TAVRO_ZRP_NaoFiscal_Cancelar_Pagamento. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento(const char* fromPayment, const char* toPayment, const char* amount, const char* amountDecimals, const char* text, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7, char* replyData8);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalCancelarPag(const char* fromPayment, const char* toPayment, const char* amount, const char* amountDecimals, const char* text, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7, char* replyData8);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Cancelar_Pagamento(const char* fromPayment, const char* toPayment, const char* amount, const char* amountDecimals, const char* text, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7, char* replyData8);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Cancelar_Pagamento(const char* fromPayment, const char* toPayment, const char* amount, const char* amountDecimals, const char* text, char* replyData1, char* replyData2, char* replyData3, char* replyData4, char* replyData5, char* replyData6, char* replyData7, char* replyData8);

/* Moves an amount between payment methods on a printer of the second command set. Arguments:
   fromPayment "1" to "20" (the number of a payment method on the printer; above 20 refused,
   parameter error 0A01); toPayment "1" to "20", the method the amount goes to (above 20 refused,
   0A02); amount number: the amount in units of its decimals; "-1" sends the field empty;
   amountDecimals count: the decimals of the amount, 0 to 99 (more refused, 0A04), sent as given;
   text the text printed, sent as given (untranslated), a '|' printed as a blank; null refused
   (0102, as the command numbers it). Also exported as TAVRODKRECFNaoFiscalCancelarPaEX,
   TAVRO_ZRP_NaoFiscal_Cancelar_PagamentoEX, _TAVRO_ZRP_NaoFiscal_Cancelar_PagamentoEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Cancelar_PagamentoEX(const char* fromPayment, const char* toPayment, const char* amount, const char* amountDecimals, const char* text);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalCancelarPaEX(const char* fromPayment, const char* toPayment, const char* amount, const char* amountDecimals, const char* text);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Cancelar_PagamentoEX(const char* fromPayment, const char* toPayment, const char* amount, const char* amountDecimals, const char* text);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Cancelar_PagamentoEX(const char* fromPayment, const char* toPayment, const char* amount, const char* amountDecimals, const char* text);

/* Registers a change fund (mode 1) or a cash withdrawal (mode 2) on a printer of the second
   command set; the outputs receive its answer. Each output buffer needs up to 36,863 bytes (a
   field of the printer's answer and its terminator). Arguments: mode "1" a change fund, "2" a
   cash withdrawal ("0" is sent too; any other refused, parameter error 0A01); amount number: the
   amount in cents ("1234" is 12.34); "-1" sends the field empty; text the text printed, sent as
   given (untranslated), a '|' printed as a blank; null refused (0103). Also exported as
   TAVRODKRECFNaoFiscalSangriaFundo, TAVRO_ZRP_NaoFiscal_Sangria_Fundo_Troco,
   _TAVRO_ZRP_NaoFiscal_Sangria_Fundo_Troco. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_Troco(const char* mode, const char* amount, const char* text, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalSangriaFundo(const char* mode, const char* amount, const char* text, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Sangria_Fundo_Troco(const char* mode, const char* amount, const char* text, char* replyData1, char* replyData2, char* replyData3, char* replyData4);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Sangria_Fundo_Troco(const char* mode, const char* amount, const char* text, char* replyData1, char* replyData2, char* replyData3, char* replyData4);

/* Registers a change fund (mode 1) or a cash withdrawal (mode 2) on a printer of the second
   command set. Arguments: mode "1" a change fund, "2" a withdrawal ("0" goes to the printer as
   it is; "3" and up, or "-1", refused with nothing sent, parameter error 0A01); amount number:
   the amount in cents ("1000" is 10.00), up to 2,147,483,647; text the text printed with it,
   sent as given (a '|' printed as a blank; must be given). Also exported as
   TAVRODKRECFNaoFiscalSangriaFunEX, TAVRO_ZRP_NaoFiscal_Sangria_Fundo_TrocoEX,
   _TAVRO_ZRP_NaoFiscal_Sangria_Fundo_TrocoEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX(const char* mode, const char* amount, const char* text);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalSangriaFunEX(const char* mode, const char* amount, const char* text);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Sangria_Fundo_TrocoEX(const char* mode, const char* amount, const char* text);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Sangria_Fundo_TrocoEX(const char* mode, const char* amount, const char* text);

/* Prints a QR code on a printer of the second command set: three numbers of 0 to 255 as decimal
   texts, then the data (at most 36,847 bytes, no '|'). Arguments: firstSetting number: "0" to
   "255" as a decimal text, sent as one byte (more refused, parameter error 0A01); secondSetting
   number: "0" to "255", likewise (0A02); thirdSetting number: "0" to "255", likewise (0A03);
   data the data, sent whole as bytes: null refused (0104), more than 36,847 bytes refused
   (0904); a '|' anywhere in the command (a data length or setting of 124 included) is refused
   with nothing sent, under the setting whose byte it is (0901 to 0903), else the data's (0904).
   Also exported as TAVRODKRECFNaoFiscalImpriQRCode, TAVRO_ZRP_NaoFiscal_Imprime_QRCode,
   _TAVRO_ZRP_NaoFiscal_Imprime_QRCode. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode(const char* firstSetting, const char* secondSetting, const char* thirdSetting, const char* data);
TAVRO_API int TAVRO_CALL TAVRODKRECFNaoFiscalImpriQRCode(const char* firstSetting, const char* secondSetting, const char* thirdSetting, const char* data);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_NaoFiscal_Imprime_QRCode(const char* firstSetting, const char* secondSetting, const char* thirdSetting, const char* data);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_NaoFiscal_Imprime_QRCode(const char* firstSetting, const char* secondSetting, const char* thirdSetting, const char* data);

/* Cuts the paper on a printer of the second command set. Also exported as
   TAVRODKRECFImpressoraCortarPapel, TAVRO_ZRP_Impressora_Cortar_Papel,
   _TAVRO_ZRP_Impressora_Cortar_Papel. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Impressora_Cortar_Papel(void);
TAVRO_API int TAVRO_CALL TAVRODKRECFImpressoraCortarPapel(void);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Impressora_Cortar_Papel(void);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Impressora_Cortar_Papel(void);

/* Opens the cash drawer of a printer of the second command set. Also exported as
   TAVRODKRECFImpressoraAbrirGaveta, TAVRO_ZRP_Impressora_Abrir_Gaveta,
   _TAVRO_ZRP_Impressora_Abrir_Gaveta. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Impressora_Abrir_Gaveta(void);
TAVRO_API int TAVRO_CALL TAVRODKRECFImpressoraAbrirGaveta(void);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Impressora_Abrir_Gaveta(void);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Impressora_Abrir_Gaveta(void);

/* Stops the reading in progress on a printer of the second command set. Also exported as
   TAVRODKRECFImpressoraInterrompeL, TAVRO_ZRP_Impressora_Interrompe_Leitura,
   _TAVRO_ZRP_Impressora_Interrompe_Leitura. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Impressora_Interrompe_Leitura(void);
TAVRO_API int TAVRO_CALL TAVRODKRECFImpressoraInterrompeL(void);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Impressora_Interrompe_Leitura(void);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Impressora_Interrompe_Leitura(void);

/* Prints a reading X on a printer of the second command set. Also exported as
   TAVRODKRECFRelatorioFiscalLX, TAVRO_ZRP_RelatorioFiscal_LeituraX,
   _TAVRO_ZRP_RelatorioFiscal_LeituraX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_LeituraX(void);
TAVRO_API int TAVRO_CALL TAVRODKRECFRelatorioFiscalLX(void);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_RelatorioFiscal_LeituraX(void);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_RelatorioFiscal_LeituraX(void);

/* Runs a reading X on a printer of the second command set, printed or returned as text. The text
   buffer takes 36,863 bytes: a longer reading is cut at 36,862 characters and the result is
   still 0. Arguments: outputMode "0" printed, "1" returned as text (any other refused, parameter
   error 0A01). Also exported as TAVRODKRECFRelatorioFiscalLXEX,
   TAVRO_ZRP_RelatorioFiscal_LeituraXEX, _TAVRO_ZRP_RelatorioFiscal_LeituraXEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_LeituraXEX(const char* outputMode, char* reportOut);
TAVRO_API int TAVRO_CALL TAVRODKRECFRelatorioFiscalLXEX(const char* outputMode, char* reportOut);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_RelatorioFiscal_LeituraXEX(const char* outputMode, char* reportOut);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_RelatorioFiscal_LeituraXEX(const char* outputMode, char* reportOut);

/* Prints the reduction Z on a printer of the second command set; the output receives the first
   field of its answer, the reduction's counter (CRZ; up to 36,863 bytes). Arguments: dateText
   DDMMYYYY: the printer sets its clock to this date and timeText as it makes the reduction; both
   empty leave its clock; sent as given (not checked; null refused, 0101); timeText HHMMSS,
   likewise (null refused, 0102); mode "0" or "1", the reduction's daylight-saving change as the
   printer takes it (any other refused, parameter error 0A03). Also exported as
   TAVRODKRECFRelatorioFiscalRZ, TAVRO_ZRP_RelatorioFiscal_RZ, _TAVRO_ZRP_RelatorioFiscal_RZ. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_RZ(const char* dateText, const char* timeText, const char* mode, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRODKRECFRelatorioFiscalRZ(const char* dateText, const char* timeText, const char* mode, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_RelatorioFiscal_RZ(const char* dateText, const char* timeText, const char* mode, char* replyData1);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_RelatorioFiscal_RZ(const char* dateText, const char* timeText, const char* mode, char* replyData1);

/* Prints the reduction Z on a printer of the second command set. Arguments: dateText DDMMYYYY:
   the printer sets its clock to this date and timeText as it makes the reduction; both empty
   leave its clock; sent as given (not checked; null refused, 0101); timeText HHMMSS, likewise
   (null refused, 0102); mode "0" or "1", as TAVRO_DKR_ECF_RelatorioFiscal_RZ (any other refused,
   parameter error 0A03). Also exported as TAVRO_ZRP_RelatorioFiscal_RZEX,
   _TAVRO_ZRP_RelatorioFiscal_RZEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_RZEX(const char* dateText, const char* timeText, const char* mode);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_RelatorioFiscal_RZEX(const char* dateText, const char* timeText, const char* mode);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_RelatorioFiscal_RZEX(const char* dateText, const char* timeText, const char* mode);

/* Runs a fiscal-memory reading on a printer of the second command set, printed or returned as
   text. The text buffer takes 36,864 bytes: a longer reading is cut at 36,863 characters and the
   result is still 0. Arguments: outputMode "0" printed, "1" returned as text (any other refused,
   parameter error 0A01); readingKind "0" to "2", sent as the reading's kind (any other refused,
   0A02): TAVRO_RelatorioFiscal_Leitura_MF sends "1" for the complete reading and "2" for the
   simplified one; format "0" to "2", sent as the reading's format (any other refused, 0A03):
   TAVRO_RelatorioFiscal_Leitura_MF sends "1" for a range of dates and "2" for one of CRZ;
   rangeStart range: DDMMYYYY or a counter as format says, digits only (a date as DDMMYYYY, or a
   counter), at most 9 after leading zeros; empty or any other text refused (0A04), null too
   (0104); rangeEnd range: DDMMYYYY or a counter, likewise (0A05, 0105). Also exported as
   TAVRODKRECFRelatorioFiscalLMF, TAVRO_ZRP_RelatorioFiscal_Leitura_MF,
   _TAVRO_ZRP_RelatorioFiscal_Leitura_MF. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF(const char* outputMode, const char* readingKind, const char* format, const char* rangeStart, const char* rangeEnd, char* reportOut);
TAVRO_API int TAVRO_CALL TAVRODKRECFRelatorioFiscalLMF(const char* outputMode, const char* readingKind, const char* format, const char* rangeStart, const char* rangeEnd, char* reportOut);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_RelatorioFiscal_Leitura_MF(const char* outputMode, const char* readingKind, const char* format, const char* rangeStart, const char* rangeEnd, char* reportOut);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_RelatorioFiscal_Leitura_MF(const char* outputMode, const char* readingKind, const char* format, const char* rangeStart, const char* rangeEnd, char* reportOut);

/* Prints a fiscal-memory reading on a printer of the second command set. Arguments: readingKind
   "0" to "2", the range: "0" dates, "1" CRZ, "2" COO (any other value refused with nothing sent,
   parameter error 0A01); format "0" to "2", the reading's form ("1" simplified, "2" complete;
   any other value refused with nothing sent, 0A02); rangeStart range: DDMMYYYY, a CRZ or a COO
   as readingKind says, digits alone, at most nine once the zeros that lead it are dropped (any
   other text refused, 0A03); rangeEnd range: DDMMYYYY, CRZ or COO, as rangeStart, read the same
   way (0A04). Also exported as TAVRODKRECFRelatorioFiscalLMFEX,
   TAVRO_ZRP_RelatorioFiscal_Leitura_MFEX, _TAVRO_ZRP_RelatorioFiscal_Leitura_MFEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX(const char* readingKind, const char* format, const char* rangeStart, const char* rangeEnd);
TAVRO_API int TAVRO_CALL TAVRODKRECFRelatorioFiscalLMFEX(const char* readingKind, const char* format, const char* rangeStart, const char* rangeEnd);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_RelatorioFiscal_Leitura_MFEX(const char* readingKind, const char* format, const char* rangeStart, const char* rangeEnd);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_RelatorioFiscal_Leitura_MFEX(const char* readingKind, const char* format, const char* rangeStart, const char* rangeEnd);

/* Prints the reduction-Z transfer report on a printer of the second command set. Arguments: text
   the command's text, sent as given; null refused (0101). Also exported as
   TAVRODKRECFRelatorioFiscalRTDRZ, TAVRO_ZRP_RelatorioFiscal_Imprime_RTD_RZ,
   _TAVRO_ZRP_RelatorioFiscal_Imprime_RTD_RZ. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_Imprime_RTD_RZ(const char* text);
TAVRO_API int TAVRO_CALL TAVRODKRECFRelatorioFiscalRTDRZ(const char* text);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_RelatorioFiscal_Imprime_RTD_RZ(const char* text);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_RelatorioFiscal_Imprime_RTD_RZ(const char* text);

/* Reprints documents from the detail-tape memory of a printer of the second command set.
   Arguments: kind "0" to "2", the range: "0" dates, "1" CRZ, "2" COO (any other value refused
   with nothing sent, parameter error 0A01); rangeStart range: DDMMYYYY, a CRZ or a COO as kind
   says, digits alone, at most nine once the zeros that lead it are dropped (any other text
   refused, 0A02); rangeEnd range: DDMMYYYY, CRZ or COO, as rangeStart, read the same way (0A03).
   Also exported as TAVRODKRECFRelatorioFiscalReiMFD, TAVRO_ZRP_RelatorioFiscal_Reimprimir_MFD,
   _TAVRO_ZRP_RelatorioFiscal_Reimprimir_MFD. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_RelatorioFiscal_Reimprimir_MFD(const char* kind, const char* rangeStart, const char* rangeEnd);
TAVRO_API int TAVRO_CALL TAVRODKRECFRelatorioFiscalReiMFD(const char* kind, const char* rangeStart, const char* rangeEnd);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_RelatorioFiscal_Reimprimir_MFD(const char* kind, const char* rangeStart, const char* rangeEnd);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_RelatorioFiscal_Reimprimir_MFD(const char* kind, const char* rangeStart, const char* rangeEnd);

/* Sets the application message of a printer of the second command set. Arguments: message the
   message printed with every coupon: at most 84 characters, longer cut; a '|' printed as a
   blank; null refused (0102). Also exported as TAVRODKRECFConfigMensagemAplicac,
   TAVRO_ZRP_Config_Mensagem_Aplicacao, _TAVRO_ZRP_Config_Mensagem_Aplicacao. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Mensagem_Aplicacao(const char* message);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigMensagemAplicac(const char* message);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Mensagem_Aplicacao(const char* message);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Mensagem_Aplicacao(const char* message);

/* Turns daylight-saving time on (1) or off (0) on a printer of the second command set.
   Arguments: state "1" on, "0" off (any other is refused, parameter error 0A01). Also exported
   as TAVRODKRECFConfigHorarioVerao, TAVRO_ZRP_Config_Horario_Verao,
   _TAVRO_ZRP_Config_Horario_Verao. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Horario_Verao(const char* state);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigHorarioVerao(const char* state);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Horario_Verao(const char* state);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Horario_Verao(const char* state);

/* Programs a tax rate (T for ICMS, S for ISS) at a position on a printer of the second command
   set. Arguments: position position: the row's place in the printer's table, 0 to 30 (more
   refused, parameter error 0A01); taxType "T" an ICMS rate, "S" an ISSQN rate: one character (a
   longer text or a '|' refuses the call, 0902); rate number: the rate in hundredths of a
   percent, 0 to 9999 (more refused, 0A03), sent as four digits. Also exported as
   TAVRODKRECFConfigAliquota, TAVRO_ZRP_Config_Aliquota, _TAVRO_ZRP_Config_Aliquota. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Aliquota(const char* position, const char* taxType, const char* rate);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigAliquota(const char* position, const char* taxType, const char* rate);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Aliquota(const char* position, const char* taxType, const char* rate);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Aliquota(const char* position, const char* taxType, const char* rate);

/* Enables financial totalisers on a printer of the second command set. Arguments: switch1 "0" to
   "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other value,
   "-1" and "4" among them, is refused with nothing sent (parameter error 0A01); switch2 "0" to
   "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other value,
   "-1" and "4" among them, is refused with nothing sent (parameter error 0A02); switch3 "0" to
   "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other value,
   "-1" and "4" among them, is refused with nothing sent (parameter error 0A03); switch4 "0" to
   "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other value,
   "-1" and "4" among them, is refused with nothing sent (parameter error 0A04); switch5 "0" to
   "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other value,
   "-1" and "4" among them, is refused with nothing sent (parameter error 0A05); switch6 "0" to
   "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other value,
   "-1" and "4" among them, is refused with nothing sent (parameter error 0A06). Also exported as
   TAVRODKRECFConfigHabilitarFIN, TAVRO_ZRP_Config_HabilitarFIN, _TAVRO_ZRP_Config_HabilitarFIN. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_HabilitarFIN(const char* switch1, const char* switch2, const char* switch3, const char* switch4, const char* switch5, const char* switch6);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigHabilitarFIN(const char* switch1, const char* switch2, const char* switch3, const char* switch4, const char* switch5, const char* switch6);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_HabilitarFIN(const char* switch1, const char* switch2, const char* switch3, const char* switch4, const char* switch5, const char* switch6);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_HabilitarFIN(const char* switch1, const char* switch2, const char* switch3, const char* switch4, const char* switch5, const char* switch6);

/* Disables financial totalisers on a printer of the second command set. Arguments: switch1 "0"
   to "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other
   value, "-1" and "4" among them, is refused with nothing sent (parameter error 0A01); switch2
   "0" to "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other
   value, "-1" and "4" among them, is refused with nothing sent (parameter error 0A02); switch3
   "0" to "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other
   value, "-1" and "4" among them, is refused with nothing sent (parameter error 0A03); switch4
   "0" to "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other
   value, "-1" and "4" among them, is refused with nothing sent (parameter error 0A04); switch5
   "0" to "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other
   value, "-1" and "4" among them, is refused with nothing sent (parameter error 0A05); switch6
   "0" to "3" (0 and 1 are sent empty, 2 and 3 as the digit), read as a number whole; any other
   value, "-1" and "4" among them, is refused with nothing sent (parameter error 0A06). Also
   exported as TAVRODKRECFConfigDesabilitarFIN, TAVRO_ZRP_Config_DesabilitarFIN,
   _TAVRO_ZRP_Config_DesabilitarFIN. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_DesabilitarFIN(const char* switch1, const char* switch2, const char* switch3, const char* switch4, const char* switch5, const char* switch6);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigDesabilitarFIN(const char* switch1, const char* switch2, const char* switch3, const char* switch4, const char* switch5, const char* switch6);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_DesabilitarFIN(const char* switch1, const char* switch2, const char* switch3, const char* switch4, const char* switch5, const char* switch6);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_DesabilitarFIN(const char* switch1, const char* switch2, const char* switch3, const char* switch4, const char* switch5, const char* switch6);

/* Programs a payment method at a position on a printer of the second command set. Arguments:
   position position: the row's place in the printer's table, 0 to 20 (more refused, parameter
   error 0A01); description the method's name: at most 15 characters, longer cut; a '|' printed
   as a blank; null refused (0102); linked "1" the method may take card vouchers, "0" it may not
   (any other refused, 0A03). Also exported as TAVRODKRECFConfigFormaPagamento,
   TAVRO_ZRP_Config_Forma_Pagamento, _TAVRO_ZRP_Config_Forma_Pagamento. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Forma_Pagamento(const char* position, const char* description, const char* linked);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigFormaPagamento(const char* position, const char* description, const char* linked);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Forma_Pagamento(const char* position, const char* description, const char* linked);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Forma_Pagamento(const char* position, const char* description, const char* linked);

/* Programs a non-fiscal totaliser at a position on a printer of the second command set.
   Arguments: position position: the row's place in the printer's table, 0 to 30 (more refused,
   parameter error 0A01); description the totaliser's name: at most 15 characters, longer cut; a
   '|' printed as a blank; null refused (0102); totalizerType 1 character, sent as the
   totaliser's type (the printer's own codes; a longer text or a '|' refuses the call, 0903).
   Also exported as TAVRODKRECFConfigTotalizadorNF, TAVRO_ZRP_Config_Totalizador_NaoFiscal,
   _TAVRO_ZRP_Config_Totalizador_NaoFiscal. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Totalizador_NaoFiscal(const char* position, const char* description, const char* totalizerType);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigTotalizadorNF(const char* position, const char* description, const char* totalizerType);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Totalizador_NaoFiscal(const char* position, const char* description, const char* totalizerType);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Totalizador_NaoFiscal(const char* position, const char* description, const char* totalizerType);

/* Programs a management report at a position on a printer of the second command set. Arguments:
   position position: the row's place in the printer's table, 0 to 30 (more refused, parameter
   error 0A01); description the report's name: at most 15 characters, longer cut; a '|' printed
   as a blank; null refused (0102). Also exported as TAVRODKRECFConfigRGerencial,
   TAVRO_ZRP_Config_Relatorio_Gerencial, _TAVRO_ZRP_Config_Relatorio_Gerencial. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Relatorio_Gerencial(const char* position, const char* description);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigRGerencial(const char* position, const char* description);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Relatorio_Gerencial(const char* position, const char* description);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Relatorio_Gerencial(const char* position, const char* description);

/* Loads the tax authority's public key into a printer of the second command set. Arguments:
   keyPart1 the key's first part: at most 256 characters, sent as given; a longer text or a '|'
   refuses the call (parameter error 0901); null refused (0101); keyPart2 its second part,
   likewise (0902, 0102). Also exported as TAVRODKRECFConfigChavePublica,
   TAVRO_ZRP_Config_Chave_Publica_Fisco, _TAVRO_ZRP_Config_Chave_Publica_Fisco. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Chave_Publica_Fisco(const char* keyPart1, const char* keyPart2);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigChavePublica(const char* keyPart1, const char* keyPart2);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Chave_Publica_Fisco(const char* keyPart1, const char* keyPart2);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Chave_Publica_Fisco(const char* keyPart1, const char* keyPart2);

/* Sets the electronic transfer address of a printer of the second command set. Arguments:
   address the address: at most 1,024 characters, sent as given; a longer text or a '|' refuses
   the call (parameter error 0901); null refused (0101). Also exported as
   TAVRODKRECFConfigEndTransEletr, TAVRO_ZRP_Config_Endereco_Transmissao_Eletronica,
   _TAVRO_ZRP_Config_Endereco_Transmissao_Eletronica. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Endereco_Transmissao_Eletronica(const char* address);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigEndTransEletr(const char* address);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Endereco_Transmissao_Eletronica(const char* address);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Endereco_Transmissao_Eletronica(const char* address);

/* Sets the store number of a printer of the second command set. Arguments: storeNumber the store
   number, any text of at most 4 characters sent as given (digits or not); a longer one, or one
   holding a '|', is refused with nothing sent (parameter error 0901); must be given, not null.
   Also exported as TAVRODKRECFConfigLoja, TAVRO_ZRP_Config_Loja, _TAVRO_ZRP_Config_Loja. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Loja(const char* storeNumber);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigLoja(const char* storeNumber);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Loja(const char* storeNumber);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Loja(const char* storeNumber);

/* Sets the ECF number of a printer of the second command set. Arguments: ecfNumber the ECF
   number, any text of at most 3 characters sent as given (digits or not); a longer one, or one
   holding a '|', is refused with nothing sent (parameter error 0901); must be given, not null.
   Also exported as TAVRODKRECFConfigNumeroECF, TAVRO_ZRP_Config_Numero_ECF,
   _TAVRO_ZRP_Config_Numero_ECF. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Numero_ECF(const char* ecfNumber);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigNumeroECF(const char* ecfNumber);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Numero_ECF(const char* ecfNumber);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Numero_ECF(const char* ecfNumber);

/* Sets the owner's information lines on a printer of the second command set. Arguments:
   userLine1 line 1: at most 40 characters, longer cut; a '|' printed as a blank; userLine2 line
   2: the same; userLine3 line 3: at most 120 characters, longer cut; null refused for each (0101
   to 0103). Also exported as TAVRODKRECFConfigInformacUsuario,
   TAVRO_ZRP_Config_Informacoes_Usuario, _TAVRO_ZRP_Config_Informacoes_Usuario. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Informacoes_Usuario(const char* userLine1, const char* userLine2, const char* userLine3);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigInformacUsuario(const char* userLine1, const char* userLine2, const char* userLine3);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Informacoes_Usuario(const char* userLine1, const char* userLine2, const char* userLine3);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Informacoes_Usuario(const char* userLine1, const char* userLine2, const char* userLine3);

/* Sets the number of authorised documents on a printer of the second command set. Arguments:
   countText the count as text, stored as given: at most 256 characters; a longer text or a '|'
   refuses the call (parameter error 0901); null refused (0101). Also exported as
   TAVRODKRECFConfigQuantDocAut, TAVRO_ZRP_Config_Quantidade_Documentos_Autorizados,
   _TAVRO_ZRP_Config_Quantidade_Documentos_Autorizados. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Quantidade_Documentos_Autorizados(const char* countText);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigQuantDocAut(const char* countText);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Quantidade_Documentos_Autorizados(const char* countText);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Quantidade_Documentos_Autorizados(const char* countText);

/* Sets the owner's CNPJ, state and municipal registrations on a printer of the second command
   set. Arguments: cnpj the CNPJ: at most 14 characters; stateRegistration the state registration
   (IE): at most 20; municipalRegistration the municipal registration (IM): at most 20; field4
   the command's fourth field: at most 2; field5 its fifth: at most 3; each sent as given, a
   longer text or a '|' refusing the call (parameter error 0900 plus the argument's place); null
   refused (0100 plus it); numberText number: the command's sixth field; "-1" sends it empty;
   field7 its seventh field: at most 256 characters, as the others. Also exported as
   TAVRODKRECFConfigCNPJIEIM, TAVRO_ZRP_Config_CNPJ_IE_IM, _TAVRO_ZRP_Config_CNPJ_IE_IM. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_CNPJ_IE_IM(const char* cnpj, const char* stateRegistration, const char* municipalRegistration, const char* field4, const char* field5, const char* numberText, const char* field7);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigCNPJIEIM(const char* cnpj, const char* stateRegistration, const char* municipalRegistration, const char* field4, const char* field5, const char* numberText, const char* field7);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_CNPJ_IE_IM(const char* cnpj, const char* stateRegistration, const char* municipalRegistration, const char* field4, const char* field5, const char* numberText, const char* field7);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_CNPJ_IE_IM(const char* cnpj, const char* stateRegistration, const char* municipalRegistration, const char* field4, const char* field5, const char* numberText, const char* field7);

/* Sets the currency symbol of a printer of the second command set. Arguments: symbol the symbol
   ("R$"): at most 4 characters, sent as given; a longer text or a '|' refuses the call
   (parameter error 0901); null refused (0101). Also exported as TAVRODKRECFConfigSimboloMoeda,
   TAVRO_ZRP_Config_Simbolo_Moeda, _TAVRO_ZRP_Config_Simbolo_Moeda. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Simbolo_Moeda(const char* symbol);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigSimboloMoeda(const char* symbol);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Simbolo_Moeda(const char* symbol);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Simbolo_Moeda(const char* symbol);

/* Sets the clock of a printer of the second command set: dateText DDMMYYYY (at most 8
   characters), timeText HHMMSS (at most 6) and flag 1 when the time given is daylight-saving
   time, else 0 (one character); a longer text or one holding a vertical bar is refused with
   nothing sent. Arguments: dateText DDMMYYYY, sent as given (not checked), at most 8 characters;
   timeText HHMMSS, at most 6; flag "1" the time given is daylight-saving time, "0" it is not:
   one character; a longer text or a '|' refuses the call (parameter error 0900 plus the
   argument's place); null refused (0101 to 0103). Also exported as TAVRODKRECFConfigRelogio,
   TAVRO_ZRP_Config_Relogio, _TAVRO_ZRP_Config_Relogio. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Relogio(const char* dateText, const char* timeText, const char* flag);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigRelogio(const char* dateText, const char* timeText, const char* flag);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Relogio(const char* dateText, const char* timeText, const char* flag);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Relogio(const char* dateText, const char* timeText, const char* flag);

/* Sets the consumer data printed at the foot of the coupon on a printer of the second command
   set. Arguments: customerId the consumer's CPF or CNPJ: '.', '-' and '/' removed, then at most
   14 characters (a longer one or a '|' refuses the call, parameter error 0901); customerName the
   consumer's name: at most 30 characters, longer cut; a '|' printed as a blank; customerAddress
   the address: at most 79, longer cut; null refused for each (0101 to 0103). Also exported as
   TAVRODKRECFConfigDadosConsuRoda, TAVRO_ZRP_Config_Dados_Consumidor_Rodape,
   _TAVRO_ZRP_Config_Dados_Consumidor_Rodape. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Dados_Consumidor_Rodape(const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigDadosConsuRoda(const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Dados_Consumidor_Rodape(const char* customerId, const char* customerName, const char* customerAddress);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Dados_Consumidor_Rodape(const char* customerId, const char* customerName, const char* customerAddress);

/* Sets the operator's name on a printer of the second command set. Arguments: operatorName the
   operator's name: at most 20 characters, longer cut without a word (a 200-character name
   returns 0 and sends its first 20); a '|' printed as a blank; null refused (0101). Also
   exported as TAVRODKRECFConfigOperador, TAVRO_ZRP_Config_Operador, _TAVRO_ZRP_Config_Operador. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Operador(const char* operatorName);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigOperador(const char* operatorName);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Operador(const char* operatorName);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Operador(const char* operatorName);

/* Sets the coding of the grand total on a printer of the second command set. Arguments: coding
   the ten letters that stand for the digits 0 to 9 in the coded grand total: at most 10
   characters, sent as given; a longer text or a '|' refuses the call (parameter error 0901);
   null refused (0101). Also exported as TAVRODKRECFConfigCodificacaoGT,
   TAVRO_ZRP_Config_Codificacao_GT, _TAVRO_ZRP_Config_Codificacao_GT. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Config_Codificacao_GT(const char* coding);
TAVRO_API int TAVRO_CALL TAVRODKRECFConfigCodificacaoGT(const char* coding);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Config_Codificacao_GT(const char* coding);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Config_Codificacao_GT(const char* coding);

/* Runs a data query on a printer of the second command set and returns its answer (the buffer
   needs up to 36,863 bytes). Arguments: dataIndex number: "1" to "99", the printer's data query
   number, read whole ("015" is 15); one its two digits do not hold ("0", "-1", "100", "150") is
   refused with nothing sent (parameter error 0A01); selector "01", "07&0", ...: the selector of
   that query, sent as it is, at most 128 characters: a longer one, or one holding a '|', is
   refused (0902); dataOut the answer out, without its last '|'. Also exported as
   TAVRODKRECFObterDados, TAVRO_ZRP_Obter_Dados, _TAVRO_ZRP_Obter_Dados. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Dados(const char* dataIndex, const char* selector, char* dataOut);
TAVRO_API int TAVRO_CALL TAVRODKRECFObterDados(const char* dataIndex, const char* selector, char* dataOut);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Obter_Dados(const char* dataIndex, const char* selector, char* dataOut);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Obter_Dados(const char* dataIndex, const char* selector, char* dataOut);

/* Writes the basic-software image of a printer of the second command set into a file. Arguments:
   fileName the path of the file written, whole (the previous file stays when the download
   fails); null refused (0101). Also exported as TAVRODKRECFObterBinarioSB,
   TAVRO_ZRP_Obter_Binario_SB, _TAVRO_ZRP_Obter_Binario_SB. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Binario_SB(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRODKRECFObterBinarioSB(const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Obter_Binario_SB(const char* fileName);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Obter_Binario_SB(const char* fileName);

/* Writes the fiscal-memory image of a printer of the second command set into a file. Arguments:
   rangeType "0" to "3", the printer's range type: "1" dates DDMMYYYY (the library finds the
   fiscal-memory records of those dates and asks for them), "2" record numbers; the others as the
   printer defines them (above 3 refused, parameter error 0A01); rangeStart range: DDMMYYYY or a
   number as rangeType says, digits only, at most 9 after leading zeros; empty (for the whole
   memory) sent empty; any other text refused (0A02; null 0102); rangeEnd range: DDMMYYYY or a
   number, likewise (0A03; null 0103); fileName the path of the file written, whole (the previous
   file stays when the download fails); null refused (0104). Also exported as
   TAVRODKRECFObterBinarioMF, TAVRO_ZRP_Obter_Binario_MF, _TAVRO_ZRP_Obter_Binario_MF. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Binario_MF(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);
TAVRO_API int TAVRO_CALL TAVRODKRECFObterBinarioMF(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Obter_Binario_MF(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Obter_Binario_MF(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);

/* Writes the detail-tape memory image of a printer of the second command set into a file.
   Arguments: rangeType "0" to "4", the printer's range type (above 4 refused, parameter error
   0A01); rangeStart range: DDMMYYYY or a number as rangeType says, digits only, at most 9 after
   leading zeros; empty (for the whole memory) sent empty; any other text refused (0A02; null
   0102); rangeEnd range: DDMMYYYY or a number, likewise (0A03; null 0103); fileName the path of
   the file written, whole: a name ending in a four-character extension ("mfd.bin"); a memory the
   printer keeps in three parts goes to the name without its extension plus _0.MFD, _1.MFD and
   _2.MFD; null or a name shorter than four characters refused (0804). Also exported as
   TAVRODKRECFObterBinarioMFD, TAVRO_ZRP_Obter_Binario_MFD, _TAVRO_ZRP_Obter_Binario_MFD. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Binario_MFD(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);
TAVRO_API int TAVRO_CALL TAVRODKRECFObterBinarioMFD(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Obter_Binario_MFD(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Obter_Binario_MFD(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);

/* Writes the transfer-data image of a printer of the second command set into a file. Arguments:
   rangeType "0" to "3", the printer's range type (above 3 refused, parameter error 0A01);
   rangeStart range: DDMMYYYY or a number as rangeType says, digits only, at most 9 after leading
   zeros; empty (for the whole memory) sent empty; any other text refused (0A02; null 0102);
   rangeEnd range: DDMMYYYY or a number, likewise (0A03; null 0103); fileName the path of the
   file written, whole (the previous file stays when the download fails); null refused (0104).
   Also exported as TAVRODKRECFObterBinarioTDM, TAVRO_ZRP_Obter_Binario_TDM,
   _TAVRO_ZRP_Obter_Binario_TDM. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Binario_TDM(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);
TAVRO_API int TAVRO_CALL TAVRODKRECFObterBinarioTDM(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Obter_Binario_TDM(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Obter_Binario_TDM(const char* rangeType, const char* rangeStart, const char* rangeEnd, const char* fileName);

/* Returns the command-set version of a printer of the second command set (replyData1 5 bytes,
   replyData2 up to 36,863 bytes). Arguments: number number: the version asked for, 0 to 999
   (more refused, parameter error 0A01). Also exported as TAVRODKRECFObterVersaoComandos,
   TAVRO_ZRP_Obter_Versao_Comandos, _TAVRO_ZRP_Obter_Versao_Comandos. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Versao_Comandos(const char* number, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRODKRECFObterVersaoComandos(const char* number, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Obter_Versao_Comandos(const char* number, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Obter_Versao_Comandos(const char* number, char* replyData1, char* replyData2);

/* Writes the XML of fiscal coupons of a printer of the second command set into the file that
   fileName names (a text the call only reads, so 0 bytes are written to it). Arguments:
   rangeType "0" to "3", the printer's range type (above 3 refused, parameter error 0A01);
   rangeStart range: DDMMYYYY or a number as rangeType says, digits only, at most 9 after leading
   zeros; empty sent empty; any other text refused (0A02; null 0102); rangeEnd range: DDMMYYYY or
   a number, likewise (0A03; null 0103); fileName the path of the file written, whole (null
   refused, 0104). Also exported as TAVRODKRECFObterXMLCupomFiscal,
   TAVRO_ZRP_Obter_XML_Cupom_Fiscal, _TAVRO_ZRP_Obter_XML_Cupom_Fiscal. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal(const char* rangeType, const char* rangeStart, const char* rangeEnd, char* fileName);
TAVRO_API int TAVRO_CALL TAVRODKRECFObterXMLCupomFiscal(const char* rangeType, const char* rangeStart, const char* rangeEnd, char* fileName);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Obter_XML_Cupom_Fiscal(const char* rangeType, const char* rangeStart, const char* rangeEnd, char* fileName);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Obter_XML_Cupom_Fiscal(const char* rangeType, const char* rangeStart, const char* rangeEnd, char* fileName);

/* Writes the NFC-e XML texts of a printer of the second command set into two files; the result
   is that of the second text's query (a file that cannot be written is left as it was without a
   word). Arguments: firstFile the file the first text (the printer's data 99 "57") is written
   to, whole; null writes nothing; secondFile the file of the second text (99 "55"), likewise.
   Also exported as TAVRO_ZRP_Obter_XML_NFCE, _TAVRO_ZRP_Obter_XML_NFCE. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_XML_NFCE(const char* firstFile, const char* secondFile);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Obter_XML_NFCE(const char* firstFile, const char* secondFile);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Obter_XML_NFCE(const char* firstFile, const char* secondFile);

/* Returns the non-fiscal totaliser table of a printer of the second command set (the buffer
   needs 1,081 bytes). Also exported as TAVRODKRECFObterTabelaNaoFiscais,
   TAVRO_ZRP_Obter_Tabela_NaoFiscais, _TAVRO_ZRP_Obter_Tabela_NaoFiscais. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Obter_Tabela_NaoFiscais(char* tableOut);
TAVRO_API int TAVRO_CALL TAVRODKRECFObterTabelaNaoFiscais(char* tableOut);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Obter_Tabela_NaoFiscais(char* tableOut);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Obter_Tabela_NaoFiscais(char* tableOut);

/* Gives a discount or surcharge on an item on a printer of the second command set; the outputs
   receive its answer. Each output buffer needs up to 36,863 bytes (a field of the printer's
   answer and its terminator). Arguments: isSurcharge "1" a surcharge, "0" a discount (any other
   refused, parameter error 0A01); isAmount "1" an amount, "0" a percentage (any other refused,
   0A02); value number: the discount or surcharge in cents, or the percentage in hundredths
   ("1000" is 10%); "-1" sends the field empty; itemNumber number: the item's number in the
   coupon, 0 to 999 (more refused, 0A04). Also exported as TAVRODKRECFDescontoAcrescimoItem,
   TAVRO_ZRP_Desconto_Acrescimo_Item, _TAVRO_ZRP_Desconto_Acrescimo_Item. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Desconto_Acrescimo_Item(const char* isSurcharge, const char* isAmount, const char* value, const char* itemNumber, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRODKRECFDescontoAcrescimoItem(const char* isSurcharge, const char* isAmount, const char* value, const char* itemNumber, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Desconto_Acrescimo_Item(const char* isSurcharge, const char* isAmount, const char* value, const char* itemNumber, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Desconto_Acrescimo_Item(const char* isSurcharge, const char* isAmount, const char* value, const char* itemNumber, char* replyData1, char* replyData2);

/* Gives a discount or surcharge on an item on a printer of the second command set. Arguments:
   isSurcharge "1" a surcharge, "0" a discount (any other refused, parameter error 0A01);
   isAmount "1" an amount, "0" a percentage (any other refused, 0A02); value number: the discount
   or surcharge in cents, or the percentage in hundredths ("1000" is 10%); "-1" sends the field
   empty; itemNumber number: the item's number in the coupon, 0 to 999 (more refused, 0A04). Also
   exported as TAVRO_ZRP_Desconto_Acrescimo_ItemEX, _TAVRO_ZRP_Desconto_Acrescimo_ItemEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Desconto_Acrescimo_ItemEX(const char* isSurcharge, const char* isAmount, const char* value, const char* itemNumber);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Desconto_Acrescimo_ItemEX(const char* isSurcharge, const char* isAmount, const char* value, const char* itemNumber);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Desconto_Acrescimo_ItemEX(const char* isSurcharge, const char* isAmount, const char* value, const char* itemNumber);

/* Gives a discount or surcharge on the subtotal on a printer of the second command set; the
   output receives its answer. Each output buffer needs up to 36,863 bytes (a field of the
   printer's answer and its terminator). Arguments: isSurcharge "1" a surcharge, "0" a discount
   (any other refused, parameter error 0A01); isAmount "1" an amount, "0" a percentage (any other
   refused, 0A02); value number: the discount or surcharge in cents, or the percentage in
   hundredths ("1000" is 10%); "-1" sends the field empty. Also exported as
   TAVRODKRECFDescontoAcrescimoSubt, TAVRO_ZRP_Desconto_Acrescimo_Subtotal,
   _TAVRO_ZRP_Desconto_Acrescimo_Subtotal. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Desconto_Acrescimo_Subtotal(const char* isSurcharge, const char* isAmount, const char* value, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRODKRECFDescontoAcrescimoSubt(const char* isSurcharge, const char* isAmount, const char* value, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Desconto_Acrescimo_Subtotal(const char* isSurcharge, const char* isAmount, const char* value, char* replyData1);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Desconto_Acrescimo_Subtotal(const char* isSurcharge, const char* isAmount, const char* value, char* replyData1);

/* Gives a discount or surcharge on the subtotal on a printer of the second command set.
   Arguments: isSurcharge "1" a surcharge, "0" a discount (any other value, "2" among them, is
   refused with nothing sent, parameter error 0A01); isAmount "1" an amount, "0" a percentage
   (any other refused, 0A02); value number: the discount or surcharge, in cents or in hundredths
   of a percent, up to 2,147,483,647. Also exported as TAVRODKRECFDescontoAcrescimSubEX,
   TAVRO_ZRP_Desconto_Acrescimo_SubtotalEX, _TAVRO_ZRP_Desconto_Acrescimo_SubtotalEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX(const char* isSurcharge, const char* isAmount, const char* value);
TAVRO_API int TAVRO_CALL TAVRODKRECFDescontoAcrescimSubEX(const char* isSurcharge, const char* isAmount, const char* value);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Desconto_Acrescimo_SubtotalEX(const char* isSurcharge, const char* isAmount, const char* value);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Desconto_Acrescimo_SubtotalEX(const char* isSurcharge, const char* isAmount, const char* value);

/* Cancels the discount or surcharge of an item on a printer of the second command set; the
   outputs receive its answer. Each output buffer needs up to 36,863 bytes (a field of the
   printer's answer and its terminator). Arguments: isSurcharge "1" a surcharge, "0" a discount
   (any other refused, parameter error 0A01); itemNumber number: the item's number in the coupon,
   0 to 999 (more refused, 0A02); replyData1 the coupon's amount due after the cancellation, in
   cents; replyData2 empty unless the printer answers more. Also exported as
   TAVRODKRECFCancDescAcresItem, TAVRO_ZRP_Cancela_Desconto_Acrescimo_Item,
   _TAVRO_ZRP_Cancela_Desconto_Acrescimo_Item. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Item(const char* isSurcharge, const char* itemNumber, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRODKRECFCancDescAcresItem(const char* isSurcharge, const char* itemNumber, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Cancela_Desconto_Acrescimo_Item(const char* isSurcharge, const char* itemNumber, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Cancela_Desconto_Acrescimo_Item(const char* isSurcharge, const char* itemNumber, char* replyData1, char* replyData2);

/* Cancels the discount or surcharge of an item on a printer of the second command set.
   Arguments: isSurcharge "1" a surcharge, "0" a discount (any other refused, parameter error
   0A01); itemNumber number: the item's number in the coupon, 0 to 999 (more refused, 0A02). Also
   exported as TAVRODKRECFCancDescAcresItemEX, TAVRO_ZRP_Cancela_Desconto_Acrescimo_ItemEX,
   _TAVRO_ZRP_Cancela_Desconto_Acrescimo_ItemEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_ItemEX(const char* isSurcharge, const char* itemNumber);
TAVRO_API int TAVRO_CALL TAVRODKRECFCancDescAcresItemEX(const char* isSurcharge, const char* itemNumber);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Cancela_Desconto_Acrescimo_ItemEX(const char* isSurcharge, const char* itemNumber);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Cancela_Desconto_Acrescimo_ItemEX(const char* isSurcharge, const char* itemNumber);

/* Cancels the discount or surcharge of the subtotal on a printer of the second command set; the
   output receives its answer. Each output buffer needs up to 36,863 bytes (a field of the
   printer's answer and its terminator). Arguments: isSurcharge "1" a surcharge, "0" a discount
   (any other refused, parameter error 0A01). Also exported as TAVRODKRECFCancDescAcresSubtotal,
   TAVRO_ZRP_Cancela_Desconto_Acrescimo_Subtotal, _TAVRO_ZRP_Cancela_Desconto_Acrescimo_Subtotal. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Subtotal(const char* isSurcharge, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRODKRECFCancDescAcresSubtotal(const char* isSurcharge, char* replyData1);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Cancela_Desconto_Acrescimo_Subtotal(const char* isSurcharge, char* replyData1);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Cancela_Desconto_Acrescimo_Subtotal(const char* isSurcharge, char* replyData1);

/* Cancels the discount or surcharge of the subtotal on a printer of the second command set.
   Arguments: isSurcharge "1" a surcharge, "0" a discount (any other refused, parameter error
   0A01). Also exported as TAVRODKRECFCancDescAcresSubtotEX,
   TAVRO_ZRP_Cancela_Desconto_Acrescimo_SubtotalEX,
   _TAVRO_ZRP_Cancela_Desconto_Acrescimo_SubtotalEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_SubtotalEX(const char* isSurcharge);
TAVRO_API int TAVRO_CALL TAVRODKRECFCancDescAcresSubtotEX(const char* isSurcharge);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Cancela_Desconto_Acrescimo_SubtotalEX(const char* isSurcharge);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Cancela_Desconto_Acrescimo_SubtotalEX(const char* isSurcharge);

/* Cancels the open coupon or non-fiscal document on a printer of the second command set. Also
   exported as TAVRODKRECFCancCupomFiscalNF, TAVRO_ZRP_Cancela_Cupom_Fiscal_Nao_Fiscal,
   _TAVRO_ZRP_Cancela_Cupom_Fiscal_Nao_Fiscal. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal(void);
TAVRO_API int TAVRO_CALL TAVRODKRECFCancCupomFiscalNF(void);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Cancela_Cupom_Fiscal_Nao_Fiscal(void);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Cancela_Cupom_Fiscal_Nao_Fiscal(void);

/* Cancels part of an item's quantity on a printer of the second command set; the outputs receive
   its answer. Each output buffer needs up to 36,863 bytes (a field of the printer's answer and
   its terminator). Arguments: itemNumber number: the item's number in the coupon, 0 to 999 (more
   refused, parameter error 0A01); quantity number: "1" and up, the quantity to cancel as a whole
   number in the printer's quantity decimals (three by default: "1" cancels 0.001, "1000" one
   unit), below 10,000,000 (more refused, 0A02). Also exported as TAVRODKRECFCancelaItemParcial,
   TAVRO_ZRP_Cancela_Item_Parcial, _TAVRO_ZRP_Cancela_Item_Parcial. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Item_Parcial(const char* itemNumber, const char* quantity, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRODKRECFCancelaItemParcial(const char* itemNumber, const char* quantity, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Cancela_Item_Parcial(const char* itemNumber, const char* quantity, char* replyData1, char* replyData2);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Cancela_Item_Parcial(const char* itemNumber, const char* quantity, char* replyData1, char* replyData2);

/* Cancels part of an item's quantity on a printer of the second command set. Arguments:
   itemNumber number: the item's number in the coupon, 0 to 999 (more refused, parameter error
   0A01); quantity number: "1" and up, the quantity to cancel in the printer's quantity decimals
   (three by default: "1" cancels 0.001), below 10,000,000 (more refused, 0A02). Also exported as
   TAVRODKRECFCancelaItemParcialEX, TAVRO_ZRP_Cancela_Item_ParcialEX,
   _TAVRO_ZRP_Cancela_Item_ParcialEX. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Cancela_Item_ParcialEX(const char* itemNumber, const char* quantity);
TAVRO_API int TAVRO_CALL TAVRODKRECFCancelaItemParcialEX(const char* itemNumber, const char* quantity);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Cancela_Item_ParcialEX(const char* itemNumber, const char* quantity);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Cancela_Item_ParcialEX(const char* itemNumber, const char* quantity);

/* Puts a printer of the second command set into its intervention mode. Arguments: dateText
   DDMMYYYY, sent as given (not checked), at most 8 characters; timeText HHMMSS, at most 6; flag
   "0" or "1", one character; text the command's text, at most 256 characters; a longer text or a
   '|' refuses the call (parameter error 0900 plus the argument's place); null refused (0100 plus
   it). Also exported as TAVRO_ZRP_Entrar_MIL, _TAVRO_ZRP_Entrar_MIL. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Entrar_MIL(const char* dateText, const char* timeText, const char* flag, const char* text);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Entrar_MIL(const char* dateText, const char* timeText, const char* flag, const char* text);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Entrar_MIL(const char* dateText, const char* timeText, const char* flag, const char* text);

/* Takes a printer of the second command set out of its intervention mode. Also exported as
   TAVRO_ZRP_Sair_MIL, _TAVRO_ZRP_Sair_MIL. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Sair_MIL(void);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Sair_MIL(void);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Sair_MIL(void);

/* Takes a printer of the second command set out of its intervention mode with the given data.
   Arguments: field1 the command's first field: at most 6 characters; field2 its second: at most
   1; field3 its third: at most 8; field4 its fourth: at most 20; field5 its fifth: at most 3;
   field6 its sixth: at most 256; each sent as given, a longer text or a '|' refusing the call
   (parameter error 0900 plus the argument's place); null refused (0100 plus it). Also exported
   as TAVRO_ZRP_Sair_MIT, _TAVRO_ZRP_Sair_MIT. */
TAVRO_API int TAVRO_CALL TAVRO_DKR_ECF_Sair_MIT(const char* field1, const char* field2, const char* field3, const char* field4, const char* field5, const char* field6);
TAVRO_API int TAVRO_CALL TAVRO_ZRP_Sair_MIT(const char* field1, const char* field2, const char* field3, const char* field4, const char* field5, const char* field6);
TAVRO_API int TAVRO_CALL _TAVRO_ZRP_Sair_MIT(const char* field1, const char* field2, const char* field3, const char* field4, const char* field5, const char* field6);

#ifdef __cplusplus
}
#endif

#endif /* INTERFACETAVRO_H */
