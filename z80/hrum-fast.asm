; Hrum 3.5 depacker, speed first.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, AF', C'. IX, IY and the other alternate registers
;           are left alone.
; Stack:    see the table at the end of this comment.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP.
; Reads:    the packed stream strictly in order, nothing past its end; the
;           next bit group is loaded as soon as the last bit of the current
;           one is taken, so the depacker runs in place at the margin zirp
;           prints: the packed file ends that many bytes past the end of the
;           result. With the ZX header its first five bytes are kept on the
;           stack and written after the data at the end.
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the ZX header
;           (16-bit little-endian groups only).

hrmf_depack:
        IF ZXHEADER
        LD B,7                  ; the data's last five bytes and 0x10 0x10,
hrmf_head:                      ; kept on the stack: in place they are
        LD A,(HL)               ; overwritten
        INC HL
        PUSH AF
        DJNZ hrmf_head
        ENDIF
        SCF                     ; see hrmf_load
        CALL hrmf_load
        LDI                     ; the first byte comes raw
hrmf_loop:
        ADD A,A                 ; 1: a literal
        CALL Z,hrmf_next
        JR NC,hrmf_match
hrmf_literal:
        LDI
        ADD A,A
        CALL Z,hrmf_next
        JR C,hrmf_literal
hrmf_match:
        ADD A,A
        CALL Z,hrmf_next
        JR C,hrmf_three
        ADD A,A
        CALL Z,hrmf_next
        JR C,hrmf_two
; 000: one byte, three bits v: displacement v - 8.
        LD C,0x1F               ; C = 0xF8 + v after three bits
        ADD A,A
        CALL Z,hrmf_next
        RL C
        ADD A,A
        CALL Z,hrmf_next
        RL C
        ADD A,A
        CALL Z,hrmf_next
        RL C
        PUSH HL
        LD L,C
        LD H,0xFF
        ADD HL,DE
        LDI
        POP HL
        JP hrmf_loop
; 001: two bytes, the displacement byte - 256.
hrmf_two:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        POP HL
        INC HL
        JP hrmf_loop
hrmf_three:
        ADD A,A
        CALL Z,hrmf_next
        JR C,hrmf_long
; 010: three bytes and a displacement code.
        ADD A,A                 ; 0 and a byte: byte - 256
        CALL Z,hrmf_next
        JR C,hrmf_three_far
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        LDI
        POP HL
        INC HL
        JP hrmf_loop
hrmf_three_far:                 ; 1, four bits h and a byte: h * 256 + byte - 4096
        LD B,0x0F               ; B = 0xF0 + h after four bits
        ADD A,A
        CALL Z,hrmf_next
        RL B
        ADD A,A
        CALL Z,hrmf_next
        RL B
        ADD A,A
        CALL Z,hrmf_next
        RL B
        ADD A,A
        CALL Z,hrmf_next
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        LDI
        LDI
        LDI
        POP HL
        INC HL
        JP hrmf_loop
; 011: 2-bit groups, the length is 3 plus their sum; the next group comes
; while the last was 3, four at most. Each group is a branch of its own.
hrmf_long:
        ADD A,A
        CALL Z,hrmf_next
        JR C,hrmf_g1_high
        ADD A,A
        CALL Z,hrmf_next
        LD BC,4
        JR C,hrmf_disp
; 01100: the length in a byte, 0 for the end of the stream.
        LD C,(HL)
        INC HL
        INC C
        DEC C
        JR NZ,hrmf_disp
        JP hrmf_end
hrmf_g1_high:
        ADD A,A
        CALL Z,hrmf_next
        LD BC,5
        JR NC,hrmf_disp
        ADD A,A
        CALL Z,hrmf_next
        JR C,hrmf_g2_high
        ADD A,A
        CALL Z,hrmf_next
        LD BC,6
        JR NC,hrmf_disp
        INC C
        JR hrmf_disp
hrmf_g2_high:
        ADD A,A
        CALL Z,hrmf_next
        LD BC,8
        JR NC,hrmf_disp
        ADD A,A
        CALL Z,hrmf_next
        JR C,hrmf_g3_high
        ADD A,A
        CALL Z,hrmf_next
        LD BC,9
        JR NC,hrmf_disp
        INC C
        JR hrmf_disp
hrmf_g3_high:
        ADD A,A
        CALL Z,hrmf_next
        LD BC,11
        JR NC,hrmf_disp
        ADD A,A
        CALL Z,hrmf_next
        JR C,hrmf_g4_high
        ADD A,A
        CALL Z,hrmf_next
        LD BC,12
        JR NC,hrmf_disp
        INC C
        JR hrmf_disp
hrmf_g4_high:
        ADD A,A
        CALL Z,hrmf_next
        LD BC,14
        JR NC,hrmf_disp
        INC C
; The displacement code of a match of 4 to 255 bytes, BC = its length.
hrmf_disp:
        ADD A,A
        CALL Z,hrmf_next
        JR C,hrmf_far
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDIR
        POP HL
        INC HL
        JP hrmf_loop
hrmf_far:
        LD B,0x0F
        ADD A,A
        CALL Z,hrmf_next
        RL B
        ADD A,A
        CALL Z,hrmf_next
        RL B
        ADD A,A
        CALL Z,hrmf_next
        RL B
        ADD A,A
        CALL Z,hrmf_next
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        LD B,0
        ADD HL,DE
        LDIR
        POP HL
        INC HL
        JP hrmf_loop

hrmf_end:
        IF ZXHEADER
        POP AF                  ; 0x10 0x10
        POP AF
        EX DE,HL                ; the five bytes from the stack, last first
        LD BC,5
        ADD HL,BC
        LD D,H
        LD E,L
hrmf_tail:
        DEC HL
        POP AF
        LD (HL),A
        DEC C
        JR NZ,hrmf_tail
        ENDIF
        RET

; The bit reservoir is A: the bits of one byte of the group but its lowest,
; with a sentinel in the place of that bit, so that ADD A,A leaves A zero
; exactly when the lowest bit is asked for; that bit then comes from here.
        IF BITS16
; The byte with the later bits waits in A', already with its sentinel, and
; the lowest bit of the byte in A waits in the carry of F', whose Z is clear.
; So the first time A runs empty in a group, EX AF,AF' alone hands over the
; bit and the next byte, and leaves A' zero with Z set: the second time, the
; group is used up. The lowest bit of the later byte is kept in C'.
hrmf_next:
        EX AF,AF'
        RET NZ
; Hands out the last bit of the group and loads the next one. Entered with
; carry set, which RR A below turns into a clear Z in F'.
hrmf_load:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RR A
        INC HL
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        DEC HL
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RR A
        DEC HL
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,(HL)
        INC HL
        ENDIF
        SET 0,A
        RET
        ELSE
; The lowest bit of the byte in A waits in the carry of F'.
hrmf_next:
hrmf_load:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        RET
        ENDIF
