; zirp's example for the Spectrum.  Called from BASIC (RANDOMIZE USR), it
; depacks a title screen straight onto the screen and a level in place,
; compares each with its original and stops at done, with A = 0 when every
; byte matched, or else the first check that failed: 1 the title's end, 2 its
; bytes, 3 the level's end, 4 its bytes.  The border shows it too (green or
; red); a key then takes it back to BASIC.
;
; Copyright (c) 2026 the zirp developers. Under the zlib licence (the
; LICENSE file of zirp): you may use it in any production, commercial or
; not, and change it; see that file for the few conditions.

        INCLUDE "switches.inc"      ; BITS16, BIGEND, ZXHEADER: the layout make chose
        INCLUDE "level.inc"         ; LEVEL_LEN, LEVEL_PACKED_LEN, LEVEL_MARGIN: zirp's figures
SCREEN: EQU 16384
SCREEN_LEN: EQU 6912

        ORG 32768                   ; the tape's lowest byte: BASIC's CLEAR puts the stack below
start:  EXX                         ; BASIC needs HL' back, and hrust-fast uses it
        PUSH HL
        EXX
        LD HL,title_packed
        LD DE,SCREEN                ; straight onto the screen
        CALL depack                 ; returns with DE = one past the last byte written
        LD HL,SCREEN + SCREEN_LEN
        LD C,1
        OR A
        SBC HL,DE
        JR NZ,finish
        LD HL,SCREEN
        LD DE,title_original
        LD BC,SCREEN_LEN
        CALL same
        LD C,2
        JR NZ,finish

        LD HL,level_packed          ; in place: the packed file lies inside the result
        LD DE,LEVEL
        CALL depack
        LD HL,LEVEL + LEVEL_LEN
        LD C,3
        OR A
        SBC HL,DE
        JR NZ,finish
        LD HL,LEVEL
        LD DE,level_original
        LD BC,LEVEL_LEN
        CALL same
        LD C,4
        JR NZ,finish
        LD C,0

finish: LD A,C
        OR A
        LD A,4                      ; green border: everything matched
        JR Z,border
        LD A,2                      ; red: a check failed
border: OUT (254),A
        LD A,C
        RES 5,(IY+1)                ; forget the key that ran the program
wait:   HALT
done:   BIT 5,(IY+1)                ; reached once a frame, with A = the result
        JR Z,wait
        EXX
        POP HL
        EXX
        LD B,0
        LD C,A                      ; USR's value
        RET

; Z when the BC bytes at HL equal those at DE (BC > 0).
same:   LD A,(DE)
        CPI
        RET NZ
        INC DE
        JP PE,same
        RET

depack:                             ; the depacker's entry is its first byte
        INCLUDE "depacker.inc"
title_packed:
        INCBIN "title.pack"
title_original:
        INCBIN "title.scr"
level_original:
        INCBIN "level.bin"

; The level: depacked in place to LEVEL, its packed file ending LEVEL_MARGIN
; bytes past the end of the result (before it, when the margin is negative).
; Nothing follows the packed file, which with a negative margin would lie
; inside the result, and the stack is below start, out of the result's way.
LEVEL:  DEFS LEVEL_LEN + LEVEL_MARGIN - LEVEL_PACKED_LEN
level_packed:
        INCBIN "level.pack"

        END start
