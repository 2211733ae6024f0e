/* InterfaceTavro.h: the exported entry points of libInterfaceTavro. */
/* Generated from src/api/exports.tsv by tools/gen_exports.py; do not edit. */
#ifndef INTERFACETAVRO_H
#define INTERFACETAVRO_H

/* Every entry point uses the standard Windows calling convention on
   32-bit Windows, and returns 0 on success or a library result. */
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

/* also: TAVRO_Open_Close_Serial_Port_CMD, TAVRO_Serial_AbrirFecharPortaCMD */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_Fechar_Porta_CMD(int a1, int a2);
/* also: TAVRO_Abrir_Porta_Serial, TAVRO_Open_Serial_Port */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_Porta(int a1, int a2);
/* also: TAVRO_Abrir_Porta_SerialAD, TAVRO_Open_Serial_PortAD */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaAD(char* a1, char* a2);
/* also: TAVRO_Abrir_Porta_SerialADEX, TAVRO_Open_Serial_PortADEX */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaADEX(char* a1, char* a2);
/* also: TAVRO_Abrir_Porta_SerialEx, TAVRO_Open_Serial_PortEx */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaEx(void);
/* also: TAVRO_Open_Serial_PortEX */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaEX(void);
/* also: TAVRO_Close_Serial_Port, TAVRO_Fechar_Porta_Serial */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Fechar_Porta(void);
/* also: TAVRO_Get_Comm_Status, TAVRO_Obter_Status_Comunicacao */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Obter_Estado_Com(void);
/* no other name */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Config_Simplificada(int a1);
/* also: TAVRO_Set_Comm_Timeout */
TAVRO_API int TAVRO_CALL TAVRO_Serial_Configura_Comm_Timeout(int a1, int a2, int a3, int a4, int a5);
/* also: TAVRO_Paper_Control */
TAVRO_API int TAVRO_CALL TAVRO_Controle_Papel(int a1);
/* also: TAVRO_Get_Register_Value */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Valor_Registro(const char* a1, char* a2);
/* also: TAVRO_Get_Register_ValueEX */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Valor_RegistroEX(const char* a1, char* a2, int a3);
/* also: TAVRO_Config_Enable_EAD */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_EAD(int a1);
/* also: TAVRO_Config_Register_Value */
TAVRO_API int TAVRO_CALL TAVRO_Config_Valor_Registro(const char* a1, const char* a2);
/* also: TAVRO_Sys_Log */
TAVRO_API int TAVRO_CALL TAVRO_Log(const char* a1, int a2);
/* also: TAVRO_Log_Line */
TAVRO_API int TAVRO_CALL TAVRO_LogLine(const char* a1);
/* also: TAVRO_Config_Enable_CAT52_Auto */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_CAT52_Auto(int a1);
/* also: TAVRO_ConfigHabilitaRJSSER16Auto, TAVRO_Config_Enable_RJSSER16_Auto */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_RJSSER16_Auto(int a1);
/* also: TAVRO_ConfigHabilitaMsgCpomMania, TAVRO_Config_Enable_Cupom_Mania_Message */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Mensagem_Cupom_Mania(int a1);
/* also: TAVRO_ConfigHabilitaMsgMinasLeg, TAVRO_Config_Enable_Minas_Legal_Message */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Mensagem_Minas_Legal(int a1);
/* also: TAVRO_ConfigHabilitaPAFECFAuto, TAVRO_Config_Enable_PAFECF_Auto */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_PAFECF_Auto(int a1);
/* also: TAVRO_ConfigHabilitaSintegraAuto, TAVRO_Config_Enable_Sintegra_Auto */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Sintegra_Auto(int a1);
/* also: TAVROConfigHabilitaEmulaCMC7, TAVRO_Config_Enable_Emul_CMC7 */
TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Emula_CMC7(int a1);
/* no other name */
TAVRO_API int TAVRO_CALL TAVRO_OCX_Log(const char* a1, int a2);
/* also: TAVRO_Informar_Handle_Janela, TAVRO_Set_Window_Handle */
TAVRO_API int TAVRO_CALL TAVRO_Sys_Informar_Handle_Janela(void* a1);
/* also: TAVRO_Atualizar_Janela, TAVRO_Redraw_Window */
TAVRO_API int TAVRO_CALL TAVRO_Sys_Atualizar_Janela(void);
/* also: TAVRO_Aguardar_Arquivo, TAVRO_Wait_File */
TAVRO_API int TAVRO_CALL TAVRO_Sys_Aguardar_Arquivo(const char* a1, int a2, int a3, int a4);
/* also: TAVRO_Block_Input, TAVRO_Bloquear_Entradas */
TAVRO_API int TAVRO_CALL TAVRO_Sys_Bloquear_Entradas(int a1);
/* also: TAVRO_Get_DLL_Version */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Versao_DLL(char* a1);
/* also: TAVRO_Get_Error_Message */
TAVRO_API int TAVRO_CALL TAVRO_Obter_Mensagem_Erro(const char* a1, char* a2);

#ifdef __cplusplus
}
#endif

#endif /* INTERFACETAVRO_H */
