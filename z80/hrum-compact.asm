; Hrum 3.5 depacker, speed first within a few hundred bytes.
;
; Part of zirp. You may use it in any production, commercial or not, under
; the zlib licence (zirp's LICENSE file), which follows:
;
; Copyright (c) 2026 the zirp developers
;
; This software is provided 'as-is', without any express or implied
; warranty. In no event will the authors be held liable for any damages
; arising from the use of this software.
;
; Permission is granted to anyone to use this software for any purpose,
; including commercial applications, and to alter it and redistribute it
; freely, subject to the following restrictions:
;
; 1. The origin of this software must not be misrepresented; you must not
;    claim that you wrote the original software. If you use this software
;    in a product, an acknowledgment in the product documentation would be
;    appreciated but is not required.
; 2. Altered source versions must be plainly marked as such, and must not be
;    misrepresented as being the original software.
; 3. This notice may not be removed or altered from any source distribution.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, C'; with 16-bit groups also AF'. IX, IY and the
;           other alternate registers are left alone.
; Stack:    2 bytes besides the return address (the call of the bit load,
;           or the stream pointer during a copy); the ZX header adds 14 (its
;           seven bytes, one push each).
; Size:     235 bytes (default layout); see the table below.
; Speed:    71.71 T-states per output byte (default layout); see below.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP.
; Reads:    the packed stream strictly in order, nothing past its end; the
;           next bit group is loaded as soon as the last bit of the current
;           one is taken, so the depacker runs in place at the margin zirp
;           prints: the packed file ends that many bytes past the end of the
;           result. With the ZX header its first five bytes are kept on the
;           stack and written after the data at the end.
; Checks:   a length byte (matches of 16 bytes and more) must be 3 or more,
;           as the first two bytes of the copy go by LDI; zirp writes 16 to
;           255 there.
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the ZX header
;           (16-bit little-endian groups only).
;
; The bit reservoir is A: the bits of one byte but its lowest, with a
; sentinel in the place of that bit, so ADD A,A leaves A zero exactly when
; the lowest bit is asked for. That bit is kept in C' (the whole byte,
; shifted out by RR C), so the next byte is taken in the very step that
; hands out the last bit of the one before: a group is read as soon as its
; predecessor's last bit goes. With 16-bit groups the byte with the later
; bits waits in A' with carry clear; A' is the spent reservoir, with carry
; set, when none waits.
; Every bit is read in line. The two bits read most often, the flag of a
; code and the first bit after a 0 flag, jump to a load of their own when A
; runs empty (JR Z, 3 T-states less than CALL Z for every bit and no
; call), which goes straight on to the code the bit selects; the others
; call the shared load (CALL Z).
; The codes are told apart by a tree of single bits; the length groups of
; 4 to 15 bytes add up in C, B counting the groups. Matches of 3 bytes and
; more copy their first two bytes by LDI (LDIR costs 5 T-states more for
; its last byte) and the flag of the next code is read where that copy
; ends, without the jump back to the loop.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, interrupts off):
;   size:  16le = 235 bytes, 16le-zxh = 259, 8 = 214, 16be = 238
;   speed: 16le 71.71 T/byte, worst file 94.75 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout);
;          16le-zxh 71.73, 8 68.87, 16be 72.03

hrmc_depack:
        IF ZXHEADER
        LD B,7                  ; the data's last five bytes and 0x10 0x10,
hrmc_head:                      ; kept on the stack: in place they are
        LD A,(HL)               ; overwritten
        INC HL
        PUSH AF
        DJNZ hrmc_head
        ENDIF
        CALL hrmc_load
        JR hrmc_literal         ; the first byte comes raw
; The load for the flag of a code: the bit it hands out picks the literal
; or the match at once.
hrmc_flag_next:
        IF BITS16
        EX AF,AF'               ; the byte that waits, or the spent reservoir
        JR NC,hrmc_flag_use
        LD A,(HL)
        INC HL
        IF BIGEND
        EX AF,AF'               ; the high byte came first
        LD A,(HL)
        INC HL
        OR A                    ; carry clear: it waits
        EX AF,AF'
        ELSE
        OR A                    ; the low byte came first, its bits later;
        EX AF,AF'               ; carry clear: it waits
        LD A,(HL)
        INC HL
        ENDIF
        ELSE
        LD A,(HL)
        INC HL
        ENDIF
hrmc_flag_use:
        EXX                     ; the kept lowest bit of the byte before
        RR C
        LD C,A
        SET 0,A                 ; the sentinel, in place of the kept bit
        EXX
        JP C,hrmc_literal
        JP hrmc_match
; The same for the first bit after a 0 flag.
hrmc_match_next:
        IF BITS16
        EX AF,AF'
        JR NC,hrmc_match_use
        LD A,(HL)
        INC HL
        IF BIGEND
        EX AF,AF'
        LD A,(HL)
        INC HL
        OR A
        EX AF,AF'
        ELSE
        OR A
        EX AF,AF'
        LD A,(HL)
        INC HL
        ENDIF
        ELSE
        LD A,(HL)
        INC HL
        ENDIF
hrmc_match_use:
        EXX
        RR C
        LD C,A
        SET 0,A
        EXX
        JP NC,hrmc_short
        JP hrmc_long
hrmc_literal:
        LDI
hrmc_loop:
        ADD A,A
        JR Z,hrmc_flag_next
        JR C,hrmc_literal
hrmc_match:
        ADD A,A
        JR Z,hrmc_match_next
        JR NC,hrmc_short        ; 00: matches of one and two bytes
; 01: 010 is a match of three bytes; after 011 the length groups, 2 bits
; each, are added to 3 while the last was 3, four at most; a first group of
; 0 gives the length in a byte instead.
hrmc_long:
        ADD A,A
        CALL Z,hrmc_next
        LD BC,0x0403            ; C = the length, B = the groups left
        JR NC,hrmc_disp
hrmc_group:
        ADD A,A
        CALL Z,hrmc_next
        JR NC,hrmc_group_0x
        INC C
        INC C
        ADD A,A
        CALL Z,hrmc_next
        JR NC,hrmc_disp         ; 10
        INC C
        DJNZ hrmc_group         ; 11
        JR hrmc_disp
hrmc_group_0x:
        ADD A,A
        CALL Z,hrmc_next
        JR NC,hrmc_group_00
        INC C                   ; 01
        JR hrmc_disp
hrmc_group_00:
        BIT 2,B                 ; a later group of 0 adds nothing
        JR Z,hrmc_disp
        LD C,(HL)               ; the first: the length byte, 0 ends the
        INC HL                  ; stream
        INC C
        DEC C
        IF ZXHEADER
        JR Z,hrmc_end
        ELSE
        RET Z
        ENDIF
; The displacement code: 0 and a byte (byte - 256), or 1, four bits h and a
; byte (h * 256 + byte - 4096).
hrmc_disp:
        ADD A,A
        CALL Z,hrmc_next
        JR C,hrmc_far
        PUSH HL
        LD L,(HL)
        LD H,0xFF
hrmc_copy:
        ADD HL,DE
        LD B,0
        LDI                     ; three bytes at least
        LDI
        LDIR
        POP HL
        INC HL                  ; past the displacement byte
        ADD A,A                 ; the flag of the next code, here rather
        JR Z,hrmc_flag_next     ; than after a jump back to the loop
        JR C,hrmc_literal
        JP hrmc_match
hrmc_far:
        LD B,0x1F               ; four bits with a marker: B = 0xF0 + h
        ADD A,A
        CALL Z,hrmc_next
        RL B
        ADD A,A
        CALL Z,hrmc_next
        RL B
        ADD A,A
        CALL Z,hrmc_next
        RL B
        ADD A,A
        CALL Z,hrmc_next
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        JR hrmc_copy
; 000 and three bits v: one byte, v - 8 back; 001 and a byte: two bytes,
; byte - 256 back.
hrmc_short:
        ADD A,A
        CALL Z,hrmc_next
        JR C,hrmc_two
        LD C,0x1F               ; C = 0xF8 + v after three bits
        ADD A,A
        CALL Z,hrmc_next
        RL C
        ADD A,A
        CALL Z,hrmc_next
        RL C
        ADD A,A
        CALL Z,hrmc_next
        RL C
        PUSH HL
        LD L,C
        LD H,0xFF
        ADD HL,DE
        LDI
        POP HL
        JP hrmc_loop
hrmc_two:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        POP HL
        INC HL
        JP hrmc_loop
        IF ZXHEADER
hrmc_end:
        POP AF                  ; 0x10 0x10
        POP AF
        EX DE,HL                ; the five bytes from the stack, last first
        LD BC,5
        ADD HL,BC
        LD D,H
        LD E,L
hrmc_tail:
        DEC HL
        POP AF
        LD (HL),A
        DEC C
        JR NZ,hrmc_tail
        RET
        ENDIF
; The next bit in carry, for the other bits: called when A runs empty.
hrmc_next:
        IF BITS16
        EX AF,AF'
        JR NC,hrmc_use
hrmc_load:
        LD A,(HL)
        INC HL
        IF BIGEND
        EX AF,AF'
        LD A,(HL)
        INC HL
        OR A
        EX AF,AF'
        ELSE
        OR A
        EX AF,AF'
        LD A,(HL)
        INC HL
        ENDIF
        ELSE
hrmc_load:
        LD A,(HL)
        INC HL
        ENDIF
hrmc_use:
        EXX
        RR C
        LD C,A
        SET 0,A
        EXX
        RET
